/*
 * Builds the card's child widgets once and then keeps them in step with the shared state: each
 * model change runs one refresh that rewrites texts, colours and visibility, and rebuilds the row
 * widgets only when the rows differ. A change of the shown flag moves the whole widget between a
 * hidden and a shown pose by a spring instead. Painting puts a cached blurred shadow and the
 * rounded card behind the children. A palette change goes through the same refresh, because the
 * colours are resolved for the widget at that moment and stored in the children.
 */
#include "presentation/hudview.h"

#include "design/drawing.h"
#include "design/keycap.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/graphemes.h"
#include "platform/userdefaults.h"
#include "presentation/hudstate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>

namespace presentation {
namespace {

// Inset of the contents from the card's edge, on top of `margin`: contents start 18 + 14 = 32 from
// the widget's edge and are 320 - 28 = 292 wide.
constexpr int padding = 14;
constexpr int badgeSide = 14;
constexpr design::Spring showSpring{0.4, 0.75};
// A quick, critically damped spring stands in for the 0.16 s ease-in of the fade-out.
constexpr design::Spring hideSpring{0.2, 1};
constexpr int pulseMs = 1100;
constexpr int spinMs = 900;
constexpr int bounceMs = 350;

QColor quaternaryFill(const QWidget *widget)
{
    return design::faded(design::Palette::ink.in(widget), design::Palette::isDark(widget) ? 0.12 : 0.07);
}

QLabel *makeLabel(const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(font);
    // QLabel guesses the format by default, so a message that happens to contain tags would
    // otherwise be rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Works on a copy of the label's palette and replaces only the role QLabel draws plain text with,
// so the other roles stay as they were.
void setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

/// A row label of several characters: monospaced on a small rounded fill.
class TagLabel final : public QLabel {
public:
    TagLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setFont(design::uiFont(11, QFont::DemiBold, design::FontDesign::monospaced));
        setTextFormat(Qt::PlainText);
        setContentsMargins(5, 2, 5, 2);
        // The tag keeps the size of its text; the value label beside it takes the remaining width.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintRoundedRect(painter, QRectF(rect()), 4, quaternaryFill(this));
        // QLabel opens its own painter on this widget, and only one may be active at a time, so
        // the fill's painter ends first.
        painter.end();
        QLabel::paintEvent(event);
    }
};

/// The box of the streamed answer: its top-left part, on a rounded fill.
class StreamingBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintRoundedRect(painter, QRectF(rect()), 8, quaternaryFill(this));
    }
};

} // namespace

/// The 14-point mark at the head of the title: a pulsing dot while waiting, a spinner while streaming, a
/// symbol for an outcome that bounces when the title changes.
class HUDBadge final : public QWidget {
public:
    // The first two looks run the endless loop; the two outcomes stand still apart from the
    // bounce.
    enum class Look { pulse, spinner, success, failure };

    explicit HUDBadge(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(badgeSide, badgeSide);
        m_loop.setStartValue(0.0);
        m_loop.setEndValue(1.0);
        m_loop.setLoopCount(-1);
        // valueChanged carries a value that update() has no use for, so the overload without
        // arguments is picked; each animation step then requests a repaint, which reads the
        // current value itself.
        connect(&m_loop, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        m_bounce.setStartValue(0.0);
        m_bounce.setEndValue(1.0);
        m_bounce.setDuration(bounceMs);
        connect(&m_bounce, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

    // Called on every refresh, also when nothing about the badge changed. The title is compared
    // before it is stored, so an outcome bounces when it arrives with a new title and stays still
    // when the same message is refreshed.
    void set(Look look, const QColor &color, const QString &title)
    {
        const bool outcome = look == Look::success || look == Look::failure;
        if (outcome && title != m_title)
            m_bounce.start();
        m_title = title;
        m_color = color;
        if (look != m_look) {
            m_look = look;
            m_loop.setDuration(look == Look::spinner ? spinMs : pulseMs);
        }
        runLoop();
        update();
    }

protected:
    void showEvent(QShowEvent *) override { runLoop(); }
    // A hidden badge needs no repaints. The show event starts the loop again if the look still
    // calls for it.
    void hideEvent(QHideEvent *) override { m_loop.stop(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        const QPointF centre = box.center();
        const qreal phase = m_loop.currentValue().toReal();
        switch (m_look) {
        case Look::pulse: {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_color);
            painter.drawEllipse(centre, 4, 4);
            QColor ring = m_color;
            // The ring fades while it grows: at phase 0 it has opacity 0.8 and radius 4, at phase
            // 0.5 opacity 0.4 and radius 6, so it is invisible when the loop jumps back.
            ring.setAlphaF(0.8 * (1 - phase));
            painter.setPen(QPen(ring, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, 4 * (1 + phase), 4 * (1 + phase));
            break;
        }
        case Look::spinner: {
            painter.setPen(QPen(m_color, 1.6, Qt::SolidLine, Qt::RoundCap));
            const QRectF ring(centre.x() - 5, centre.y() - 5, 10, 10);
            // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign
            // turns the spinner clockwise: phase 0.25 starts at -1440, which is -90 degrees. The
            // arc spans 270 degrees and leaves a quarter open.
            painter.drawArc(ring, int(-phase * 360 * 16), 270 * 16);
            break;
        }
        case Look::success:
        case Look::failure: {
            // Half a sine wave: scale 1 at the start, 1.25 at t = 0.5 and 1 again at the end. Once
            // the animation has stopped, t is 0 and the symbol rests at its normal size.
            const qreal t = m_bounce.state() == QAbstractAnimation::Running ? m_bounce.currentValue().toReal() : 0;
            const qreal scale = 1 + 0.25 * qSin(M_PI * t);
            // Scaling acts about the origin, so the centre is moved there and back to make the
            // symbol grow in place.
            painter.translate(centre);
            painter.scale(scale, scale);
            painter.translate(-centre);
            design::paintSymbol(painter,
                                m_look == Look::success ? QStringLiteral("checkmark.circle.fill")
                                                        : QStringLiteral("exclamationmark.octagon.fill"),
                                box, m_color, QFont::DemiBold);
            break;
        }
        }
    }

private:
    // Brings the loop in line with the look and the visibility. A loop already running is left
    // alone, so refreshes during streaming do not set the spinner back to its start; a moving look
    // on a hidden badge waits for the show event.
    void runLoop()
    {
        const bool moving = m_look == Look::pulse || m_look == Look::spinner;
        if (moving && isVisible() && m_loop.state() != QAbstractAnimation::Running)
            m_loop.start();
        else if (!moving)
            m_loop.stop();
    }

    Look m_look = Look::pulse;
    QColor m_color;
    QString m_title;
    QVariantAnimation m_loop;
    QVariantAnimation m_bounce;
};

HUDView::HUDView(HUDState &state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(margin + padding, margin + padding, margin + padding, margin + padding);
    column->setSpacing(8);

    auto *titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    m_badge = new HUDBadge(this);
    m_title = makeLabel(design::uiFont(13, QFont::DemiBold), this);
    titleLine->addWidget(m_badge);
    titleLine->addWidget(m_title, 1);
    column->addLayout(titleLine);

    m_subtitle = makeLabel(design::uiFont(11), this);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setWordWrap(true);
    // Three lines at most; the top alignment keeps the beginning of a longer subtitle and cuts off
    // its end.
    m_subtitle->setMaximumHeight(3 * m_subtitle->fontMetrics().lineSpacing());
    m_subtitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_subtitle);

    m_streamingBox = new StreamingBox(this);
    // The 16 are the box layout's top and bottom margins of 8, so the text itself gets
    // `streamingHeight`.
    m_streamingBox->setFixedHeight(streamingHeight + 16);
    auto *boxLayout = new QVBoxLayout(m_streamingBox);
    boxLayout->setContentsMargins(8, 8, 8, 8);
    // Monospaced only once streaming (see refresh): most messages never stream, and the face would be loaded
    // for the hidden label all the same.
    m_streaming = makeLabel(design::uiFont(11), m_streamingBox);
    m_streaming->setObjectName(QStringLiteral("streaming"));
    m_streaming->setWordWrap(true);
    m_streaming->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // With its size hint ignored, a growing text cannot push the box or the card wider; what does
    // not fit is clipped.
    m_streaming->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    boxLayout->addWidget(m_streaming);
    column->addWidget(m_streamingBox);

    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    // A plain widget paints nothing by itself; this fills the line with its Window colour, which
    // refresh sets.
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);
    m_rowsBlock = new QWidget(this);
    m_rowsBlock->setObjectName(QStringLiteral("rows"));
    m_rowsLayout = new QVBoxLayout(m_rowsBlock);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(5);
    column->addWidget(m_rowsBlock);

    m_action = makeLabel(design::uiFont(11, QFont::DemiBold), this);
    m_action->setObjectName(QStringLiteral("action"));
    column->addWidget(m_action);

    auto *motion = design::WidgetMotion::of(this);
    design::Pose hidden;
    hidden.opacity = 0;
    hidden.blur = 6;
    hidden.offset = QPointF(0, -8);
    hidden.scale = 0.96;
    motion->setHiddenPose(hidden);
    // Starts in the hidden pose (0 is hidden and 1 shown, as in animateShown), so the first show
    // moves in from 8 above, transparent and blurred.
    motion->jumpTo(0);

    connect(&m_state, &HUDState::modelChanged, this, &HUDView::refresh);
    connect(&m_state, &HUDState::shownChanged, this, &HUDView::animateShown);
    // The signals report later changes only; this takes over the model the state already holds.
    refresh();
}

// The width is fixed at 320 + 2 * 18 = 356, and the height follows from wrapping the texts at that
// width. Hidden parts do not count, so the hint is right only after refresh has set the
// visibility; HUD::show therefore sets the model before it asks.
QSize HUDView::sizeHint() const
{
    const int width = cardWidth + 2 * margin;
    return {width, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                 : layout()->totalSizeHint().height()};
}

QColor HUDView::toneColor() const
{
    const bool dark = design::Palette::isDark(this);
    switch (m_state.model().tone) {
    case HUDModel::Tone::neutral: return design::Palette::accent.in(this);
    case HUDModel::Tone::success: return dark ? QColor(0x30, 0xD1, 0x58) : QColor(0x34, 0xC7, 0x59);
    case HUDModel::Tone::failure: return dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
    }
    return {};
}

void HUDView::refresh()
{
    const HUDModel &model = m_state.model();
    // An outcome outranks streaming: a model with a success or failure tone shows its symbol even
    // if it still carries a streaming text.
    HUDBadge::Look look = HUDBadge::Look::pulse;
    if (model.tone == HUDModel::Tone::success)
        look = HUDBadge::Look::success;
    else if (model.tone == HUDModel::Tone::failure)
        look = HUDBadge::Look::failure;
    else if (model.streaming)
        look = HUDBadge::Look::spinner;
    m_badge->set(look, toneColor(), model.title);

    setTextColor(m_title, design::Palette::ink.in(this));
    m_title->setText(model.title);
    setTextColor(m_subtitle, design::Palette::muted.in(this));
    m_subtitle->setText(model.subtitle);
    m_subtitle->setVisible(!model.subtitle.isEmpty());

    m_streamingBox->setVisible(model.streaming.has_value());
    if (model.streaming)
        m_streaming->setFont(design::uiFont(11, QFont::Normal, design::FontDesign::monospaced));
    // An empty stream shows an ellipsis, so the box is not blank before the first text arrives.
    m_streaming->setText(model.streaming && !model.streaming->isEmpty() ? *model.streaming : QStringLiteral("…"));
    setTextColor(m_streaming, design::Palette::ink.in(this));

    QList<QPair<QString, QString>> rows = model.rows;
    // The setting is read at each refresh, so switching it takes effect with the next model or
    // palette change.
    if (platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced))
        rows += model.diagnostics;
    // Each streamed update emits modelChanged and lands here; the comparison spares recreating the
    // same row widgets every time.
    if (rows != m_shownRows)
        rebuildRows(rows);
    m_divider->setVisible(!rows.isEmpty());
    m_rowsBlock->setVisible(!rows.isEmpty());
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, design::faded(design::Palette::line.in(this), 0.4));
    m_divider->setPalette(dividerPalette);

    m_action->setVisible(model.action.has_value());
    m_action->setText(model.action ? model.action->title + QStringLiteral(" ›") : QString());
    setTextColor(m_action, design::Palette::accent.in(this));
    setAccessibleDescription(model.action ? model.action->title : QString());
    // The border is painted by this widget in the tone's colour, so it needs a repaint of its own.
    update();
}

// Replaces all rows, and remembers them for the comparison in refresh.
void HUDView::rebuildRows(const QList<QPair<QString, QString>> &rows)
{
    m_shownRows = rows;
    while (QLayoutItem *item = m_rowsLayout->takeAt(0)) {
        if (QLayout *line = item->layout()) {
            while (QLayoutItem *part = line->takeAt(0)) {
                // A layout does not own the widgets in it, only its items: the widgets belong to
                // `m_rowsBlock` and would stay visible there if they were not deleted here.
                delete part->widget();
                delete part;
            }
        }
        // For a nested layout the item is the layout itself, so this deletes the emptied line.
        delete item;
    }
    for (const auto &[label, value] : rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        // A label of one visible character is drawn as a key cap, a longer one such as "Esc" as a
        // tag. The cast gives both branches a common pointer type.
        QWidget *key = Graphemes::count(label) == 1
            ? static_cast<QWidget *>(new design::Keycap(label, design::KeycapState::plain, 20, m_rowsBlock))
            : new TagLabel(label, m_rowsBlock);
        auto *text = makeLabel(design::uiFont(11), m_rowsBlock);
        text->setWordWrap(true);
        text->setText(value);
        line->addWidget(key, 0, Qt::AlignVCenter);
        line->addWidget(text, 1);
        m_rowsLayout->addLayout(line);
    }
}

// Moves only the card; the window around it is hidden by HUD's own timer, 180 ms after the fade
// starts.
void HUDView::animateShown(bool shown)
{
    design::WidgetMotion::of(this)->animateTo(shown ? 1 : 0, shown ? showSpring : hideSpring);
}

void HUDView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(margin, margin, -margin, -margin);
    if (m_shadow.isNull() || m_shadowFor != size()) {
        // The shadow: the card's silhouette, blurred, 6 below; made again only when the size changes.
        QImage silhouette(size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, which would otherwise end up in the blur.
        silhouette.fill(Qt::transparent);
        QPainter shape(&silhouette);
        shape.setRenderHint(QPainter::Antialiasing);
        design::paintRoundedRect(shape, card.translated(0, 6), 14, QColor(0, 0, 0, int(255 * 0.18)));
        shape.end();
        m_shadow = design::blurred(silhouette, 14);
        m_shadowFor = size();
    }
    // Centres the shadow image on the widget whatever its size: one 28 wider than the widget would
    // start at -14.
    painter.drawImage(QPointF(-(m_shadow.width() - width()) / 2.0, -(m_shadow.height() - height()) / 2.0), m_shadow);
    QColor border = toneColor();
    border.setAlphaF(0.4);
    design::paintRoundedRect(painter, card, 14, design::faded(design::Palette::surface.in(this), 0.96), border);
}

// A click counts on release and only while the pointer is still inside, so dragging off the widget
// cancels it.
void HUDView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void HUDView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The children hold colours computed from the old palette. Refresh sets palettes on children
    // only, so it does not trigger this event again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        refresh();
}

} // namespace presentation
