/*
 * Lets the user type a model id or pick one from a provider's list. ModelField holds the text line
 * and a button that opens a popover with a ModelList; the chosen id comes back through `picked`
 * and leaves the field as `edited`, just as typed text does. ModelList keeps no results of its
 * own: on a catalog change or a new filter text, refresh() reads the catalog again and rebuilds
 * the rows. A load is requested from the catalog, and its outcome is shown when the catalog
 * signals a change.
 */
#include "modelfield.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/controlaccessibility.h"
#include "design/drawing.h"
#include "design/popover.h"
#include "model/language.h"
#include "model/messages.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace settings {

using namespace design;

namespace {

constexpr int listWidth = 420;
constexpr int listHeight = 320;

/// One model: its id (semibold with a check mark when it is the field's model) over its subtitle.
class ModelRow : public QAbstractButton, public design::ChoiceWidget {
public:
    ModelRow(const ModelInfo &info, bool selected) : m_info(info), m_selected(selected)
    {
        setAccessibleName(info.id);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves, which the underMouse() test
        // in paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
    }
    // The width is the list's minus the 6 at each side of the row layout: 420 - 12 = 408. The
    // height is 12 of padding plus the lines, with 2 between them; at a line height of 14 that is
    // 26 for one line and 42 with a subtitle. paintEvent() uses the same paddings, so change them
    // together.
    QSize sizeHint() const override
    {
        const int lines = m_info.subtitle().isEmpty() ? 1 : 2;
        return {listWidth - 12, 12 + lines * QFontMetrics(uiFont(11)).height() + (lines - 1) * 2};
    }
    bool isChosen() const override { return m_selected; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse())
            paintRoundedRect(painter, rect(), 6, Palette::raised.in(this));
        const QRectF inner = QRectF(rect()).adjusted(8, 6, -8, -6);
        const QFont idFont = uiFont(11, m_selected ? QFont::DemiBold : QFont::Normal, FontDesign::monospaced);
        // Width kept free at the right for the check mark, so a long id is elided before it
        // reaches the symbol.
        const qreal checkSide = m_selected ? symbolSide(10) + 8 : 0;
        painter.setFont(idFont);
        painter.setPen(Palette::ink.in(this));
        const int lineHeight = QFontMetrics(idFont).height();
        QRectF idBox(inner.left(), inner.top(), inner.width() - checkSide, lineHeight);
        painter.drawText(idBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(idFont).elidedText(m_info.id, Qt::ElideRight, int(idBox.width())));
        if (const QString subtitle = m_info.subtitle(); !subtitle.isEmpty()) {
            painter.setFont(uiFont(11));
            painter.setPen(Palette::faint.in(this));
            painter.drawText(QRectF(inner.left(), idBox.bottom() + 2, idBox.width(), lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, subtitle);
        }
        if (m_selected)
            paintSymbol(painter, QStringLiteral("checkmark"),
                        squareAround({inner.right() - symbolSide(10) / 2, inner.center().y()}, symbolSide(10)),
                        Palette::accent.in(this), QFont::DemiBold);
    }

private:
    ModelInfo m_info;
    bool m_selected;
};

/// The small turning arc shown while the row's list loads; it animates only while it is visible.
class Spinner : public QWidget {
public:
    Spinner()
    {
        setFixedSize(14, 14);
        m_turn.setStartValue(0.0);
        m_turn.setEndValue(360.0);
        m_turn.setDuration(900);
        // Repeats until stopped; hideEvent() is what ends it.
        m_turn.setLoopCount(-1);
        connect(&m_turn, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void showEvent(QShowEvent *) override { m_turn.start(); }
    void hideEvent(QHideEvent *) override { m_turn.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::faint.in(this), 1.6, Qt::SolidLine, Qt::RoundCap));
        // drawArc() counts in sixteenths of a degree and runs counter-clockwise, so the negated
        // angle turns the arc clockwise: a quarter turn starts it at -90 * 16 = -1440. The span of
        // 270 degrees leaves a gap that makes the motion visible. The inset of 2 keeps the round
        // pen inside the widget.
        painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), int(-m_turn.currentValue().toReal() * 16), 270 * 16);
    }

private:
    QVariantAnimation m_turn;
};

/// "Browse": a list symbol and a word on a small rounded plate; accent when it can browse, faint otherwise.
class BrowseButton : public QAbstractButton {
public:
    BrowseButton()
    {
        setText(Language::pick("Browse", "Danh sách"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(uiFont(11));
        // Left padding, symbol, gap, text and right padding, in the order paintEvent() draws them;
        // its 9 and 4 have to match these.
        return {int(9 + symbolSide(9) + 4 + metrics.horizontalAdvance(text()) + 9), metrics.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedRect(painter, rect(), 6, Palette::raised.in(this), Palette::line.in(this), 1);
        const QColor tint = (isEnabled() ? Palette::accent : Palette::faint).in(this);
        const qreal side = symbolSide(9);
        paintSymbol(painter, QStringLiteral("list.bullet"), squareAround({9 + side / 2, height() / 2.0}, side), tint);
        painter.setFont(uiFont(11));
        painter.setPen(tint);
        painter.drawText(QRectF(9 + side + 4, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

// Builds every part once, hidden or not; refresh() later decides which of the notice, the message
// and the scrolling rows is seen. As refresh() touches all of them, it may run only after the last
// one exists. The catalog is held by reference and must outlive the list.
ModelList::ModelList(ModelCatalog &catalog, const ProviderConfig &provider, const QString &current, QWidget *parent)
    : QWidget(parent), m_catalog(catalog), m_provider(provider), m_current(current)
{
    setFixedWidth(listWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 10, 12, 8);
    header->setSpacing(8);
    auto *id = new TextLabel(provider.id, Palette::ink, uiFont(11, QFont::DemiBold));
    // Provider ids and addresses are shown literally; the automatic format could take some text
    // for markup.
    id->setTextFormat(Qt::PlainText);
    header->addWidget(id);
    auto *base = new TextLabel(provider.baseURL, Palette::faint, uiFont(11, QFont::Normal, FontDesign::monospaced));
    base->setTextFormat(Qt::PlainText);
    // The address's own length is ignored in the layout: it gets whatever width is left and cannot
    // push the spinner or reload button out of the fixed width.
    base->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(base, 1);
    m_spinner = new Spinner;
    m_spinner->setAccessibleName(Language::pick("Loading the list…", "Đang tải danh sách…"));
    header->addWidget(m_spinner);
    m_reload = new IconButton(QStringLiteral("arrow.clockwise"), Language::pick("Reload", "Tải lại"));
    m_reload->setAccessibleName(Language::pick("Reload", "Tải lại"));
    // Nothing is redrawn here; the list updates when the catalog signals a change for this
    // provider.
    connect(m_reload, &QAbstractButton::clicked, this, [this] { m_catalog.reload(m_provider); });
    header->addWidget(m_reload);
    column->addLayout(header);

    auto *filterRow = new QHBoxLayout;
    filterRow->setContentsMargins(12, 0, 12, 8);
    m_filter = new PlainTextField(Language::pick("Filter models…", "Lọc model…"));
    m_filter->setAccessibleName(m_filter->placeholderText());
    connect(m_filter, &QLineEdit::textChanged, this, &ModelList::refresh);
    filterRow->addWidget(m_filter);
    column->addLayout(filterRow);
    column->addWidget(Fill::divider());

    // The notice is shown and hidden through this holder, so its margins disappear with it.
    // refresh() and message() reach the holder as the notice's parent, so the notice must stay its
    // direct child.
    auto *noticeHolder = new QWidget;
    auto *noticeLayout = new QVBoxLayout(noticeHolder);
    noticeLayout->setContentsMargins(12, 12, 12, 12);
    m_notice = new Notice(Notice::Kind::warn, QString());
    noticeLayout->addWidget(m_notice);
    column->addWidget(noticeHolder);
    m_message = new TextLabel(QString(), Palette::faint, uiFont(11));
    // The message can contain the filter text as typed, so it must not be read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(16, 16, 16, 16);
    column->addWidget(m_message);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A fixed height keeps the popover from changing size as filtering shortens the list. When the
    // scroll area is hidden, the popover shrinks to the message or the error.
    m_scroll->setFixedHeight(listHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_rowHolder = new QWidget;
    m_rowLayout = new QVBoxLayout(m_rowHolder);
    m_rowLayout->setContentsMargins(6, 6, 6, 6);
    m_rowLayout->setSpacing(1);
    m_scroll->setWidget(m_rowHolder);
    // Has to follow setWidget(), which switches the widget's background fill on.
    m_rowHolder->setAutoFillBackground(false);
    column->addWidget(m_scroll);
    column->addWidget(Fill::divider());

    m_count = new TextLabel(QString(), Palette::faint, uiFont(11));
    m_count->setContentsMargins(12, 7, 12, 7);
    column->addWidget(m_count);

    // The catalog announces changes for any provider by id; those of other providers are ignored.
    connect(&m_catalog, &ModelCatalog::changed, this, [this](const QString &row) {
        if (row == m_provider.id)
            refresh();
    });
    // Requested after the connection above, so a change signalled during the call is not missed.
    // The refresh that follows draws the current state even if the catalog had nothing to load and
    // stays silent.
    m_catalog.loadIfNeeded(m_provider);
    refresh();
}

// Ignores case and keeps the catalog's order. A model stays when its id or, if it has one, its
// name contains the query: "MINI" keeps the id "x-mini". An empty query keeps everything.
QList<ModelInfo> ModelList::filtered(const QList<ModelInfo> &models, const QString &query)
{
    if (query.isEmpty())
        return models;
    const QString needle = query.toLower();
    QList<ModelInfo> kept;
    for (const ModelInfo &model : models)
        if (model.id.toLower().contains(needle) || (model.name && model.name->toLower().contains(needle)))
            kept.append(model);
    return kept;
}

QList<ModelInfo> ModelList::results() const
{
    return filtered(m_catalog.models(m_provider), m_filter->text());
}

// Tests isHidden() and not isVisible(), because a widget that was never hidden explicitly still
// counts as invisible until its window is on screen. The answer is therefore right before the
// popover opens.
QString ModelList::message() const
{
    if (!m_notice->parentWidget()->isHidden())
        return m_catalog.error(m_provider).value_or(QString());
    return m_message->isHidden() ? QString() : m_message->text();
}

// Without the scroll area on show there are no rows to offer. Only direct children are searched,
// so buttons nested inside a row would not be counted.
QList<QAbstractButton *> ModelList::rows() const
{
    if (m_scroll->isHidden())
        return {};
    return m_rowHolder->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly);
}

// Shows one of three states: an error wins over everything, then a message, then the rows. The
// spinner and the reload button swap places with the loading state, independently of those three.
void ModelList::refresh()
{
    const QList<ModelInfo> shown = results();
    const bool loading = m_catalog.isLoading(m_provider);
    const std::optional<QString> error = m_catalog.error(m_provider);
    m_spinner->setVisible(loading);
    m_reload->setVisible(!loading);

    // Stays empty when there is an error or there are rows, so below an empty message without an
    // error means that the rows are shown. Models already known stay listed during a reload; the
    // loading text appears only when nothing matches yet.
    QString message;
    if (!error) {
        if (loading && shown.isEmpty())
            message = Language::pick("Loading the list…", "Đang tải danh sách…");
        else if (shown.isEmpty())
            message = m_filter->text().isEmpty() ? Language::pick("This provider returned no models.", "Nguồn AI không trả về model nào.")
                                                 : L::noModelMatches(m_filter->text());
    }
    m_notice->parentWidget()->setVisible(error.has_value());
    if (error)
        m_notice->setText(*error);
    m_message->setVisible(!error && !message.isEmpty());
    m_message->setText(message);
    m_scroll->setVisible(!error && message.isEmpty());

    // takeAt() hands over the item but not its widget, so both are deleted. The closing stretch is
    // taken too; its widget is null, which delete accepts. Deleting at once, not later, keeps old
    // rows out of rows().
    while (QLayoutItem *item = m_rowLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!error && message.isEmpty()) {
        for (const ModelInfo &model : shown) {
            auto *row = new ModelRow(model, model.id == m_current);
            // The id is captured by value, since `model` is only a reference into the list of this
            // call.
            connect(row, &QAbstractButton::clicked, this, [this, id = model.id] { emit picked(id); });
            m_rowLayout->addWidget(row);
        }
    }
    // Added again each time, because the loop above removed it with the rows. It keeps a few rows
    // at the top of the fixed height.
    m_rowLayout->addStretch(1);
    // Counts the models that pass the filter, not the provider's whole list.
    m_count->setText(L::modelCount(int(shown.size())));
    adjustSize();
    // During construction without a parent, window() is the list itself and there is nothing more
    // to fit. Inside a popover the outer window has to be resized as well, after the list has its
    // new size.
    if (QWidget *popover = window(); popover != this)
        popover->adjustSize();
}

// `catalog` may be null; the field then works as a plain text line with browsing disabled.
ModelField::ModelField(ModelCatalog *catalog, const QString &placeholder, QWidget *parent)
    : QWidget(parent), m_catalog(catalog)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_text = new PlainTextField(placeholder, true);
    // `textEdited` reports only the user's typing, so setText() in showModel() does not come back
    // as an edit.
    connect(m_text, &QLineEdit::textEdited, this, &ModelField::edited);
    row->addWidget(m_text, 1);
    m_browse = new BrowseButton;
    connect(m_browse, &QAbstractButton::clicked, this, &ModelField::browse);
    row->addWidget(m_browse, 0, Qt::AlignVCenter);
    setProvider(std::nullopt);
}

void ModelField::setProvider(const std::optional<ProviderConfig> &provider)
{
    m_provider = provider;
    m_browse->setEnabled(m_provider && m_catalog);
}

// Leaves the text alone while the user is in the field, so an update from outside cannot overwrite
// half-typed input. Equal text is skipped too, because setting it would move the cursor.
void ModelField::showModel(const QString &model)
{
    if (!m_text->hasFocus() && m_text->text() != model)
        m_text->setText(model);
}

ModelList *ModelField::list() const
{
    // The cast holds because browse() puts nothing but a ModelList into this popover.
    return m_popover ? static_cast<ModelList *>(m_popover->content()) : nullptr;
}

void ModelField::browse()
{
    if (!m_provider || !m_catalog)
        return;
    m_catalog->loadIfNeeded(*m_provider);
    auto *list = new ModelList(*m_catalog, *m_provider, m_text->text());
    connect(list, &ModelList::picked, this, [this](const QString &id) {
        m_text->setText(id);
        // Emitted by hand, since setText() does not trigger `textEdited`. The popover is tested
        // only after this, because listeners run first and may already have closed it.
        emit edited(id);
        if (m_popover)
            m_popover->close();
    });
    m_popover = Popover::open(m_browse, list);
}

} // namespace settings
