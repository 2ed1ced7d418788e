/*
 * Keeps one result in a ResultState and shows it in a window built on first use.
 * ResultWindow::show() writes the result to the state, and ResultView::sync() then reads
 * everything back from the state to refresh the header, the bar, the footer and the page. Clicks
 * and the page's own reports don't touch the widgets directly: they go through the state's
 * setters, whose changed() signal leads to sync() again. The view holds references to the state
 * and the renderer, so both must outlive it. Closing the window hides it, and the next result
 * reuses it.
 */
#include "presentation/resultwindow.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/drawing.h"
#include "design/palette.h"
#include "model/graphemes.h"
#include "model/language.h"
#include "model/messages.h"
#include "presentation/renderedview.h"
#include "presentation/renderer.h"
#include "presentation/screenundercursor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace presentation {

// ------------------------------------------------------------------------------------------------------------
// ResultState

RenderMode ResultState::mode() const
{
    // Only html and plain have two forms, picked by m_preview; the other kinds ignore the flag.
    // HTML source borrows the "xml" highlighting, so html with preview off gives code("xml") and
    // with preview on gives html().
    switch (m_kind) {
    case ContentKind::json: return RenderMode::code(QStringLiteral("json"));
    case ContentKind::yaml: return RenderMode::code(QStringLiteral("yaml"));
    case ContentKind::xml: return RenderMode::code(QStringLiteral("xml"));
    case ContentKind::toml: return RenderMode::code(QStringLiteral("toml"));
    case ContentKind::html: return m_preview ? RenderMode::html() : RenderMode::code(QStringLiteral("xml"));
    case ContentKind::plain: return m_preview ? RenderMode::markdown() : RenderMode::code(QStringLiteral("plaintext"));
    }
    // Reached only for a value outside the listed kinds. With no default case in the switch, a
    // compiler can point out a newly added kind that isn't handled.
    return RenderMode::code(QStringLiteral("plaintext"));
}

// Every field is set before the single changed(), so a listener never sees the new text with the
// old kind or flags. The signal goes out even when the same result is set again.
void ResultState::setResult(const QString &title, const QString &provider, const QString &text, qint64 elapsedMs)
{
    m_title = title;
    m_provider = provider;
    m_elapsedMs = elapsedMs;
    m_text = text;
    m_kind = detectContentKind(text);
    // HTML opens as a preview and plain text as text, whatever was chosen for the previous result.
    m_preview = m_kind == ContentKind::html;
    // Permission to load external content is given per result and must not carry over to the next
    // one. The blocked flag also starts again at false until the page reports.
    m_external = false;
    m_blocked = false;
    emit changed();
}

void ResultState::setPreview(bool preview)
{
    // exchange() stores the new value and returns the old one, so the signal goes out only on a
    // real change: false then true emits, and true again stays silent.
    if (std::exchange(m_preview, preview) != preview)
        emit changed();
}

void ResultState::setExternal(bool external)
{
    if (std::exchange(m_external, external) != external)
        emit changed();
}

void ResultState::setBlocked(bool blocked)
{
    // The page reports here, and changed() makes the view hand the page its content again.
    // Dropping a repeated value keeps that circle from running on.
    if (std::exchange(m_blocked, blocked) != blocked)
        emit changed();
}

// ------------------------------------------------------------------------------------------------------------
// The window's content

namespace {

constexpr QSize windowSize(560, 420);
constexpr int headerHeight = 40;
constexpr int switchWidth = 170;

/// A widget filled with one palette colour.
class Fill : public QWidget {
public:
    Fill(design::PaletteColor color, QWidget *parent) : QWidget(parent), m_color(color) {}

protected:
    // The palette colour is resolved against the widget at each paint, not stored as a fixed
    // colour.
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), m_color.in(this)); }

private:
    design::PaletteColor m_color;
};

QWidget *divider(QWidget *parent)
{
    auto *line = new Fill(design::Palette::line, parent);
    line->setFixedHeight(1);
    return line;
}

/// The small capitalised name of a code kind.
class KindLabel final : public design::TextLabel {
public:
    explicit KindLabel(QWidget *parent)
        : design::TextLabel(QString(), design::Palette::muted,
                            design::uiFont(11, QFont::DemiBold, design::FontDesign::monospaced), parent)
    {
        // The margins leave space between the text and the rounded box painted behind it.
        setContentsMargins(6, 1, 6, 1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintRoundedRect(painter, QRectF(rect()), 4, design::Palette::raised.in(this),
                                 design::Palette::line.in(this));
        // Qt allows one active painter per widget, so this one must end before the base class
        // paints the text over the box.
        painter.end();
        design::TextLabel::paintEvent(event);
    }
};

/// Holds the page, its corners rounded by a 1-point border.
class PageFrame final : public QWidget {
public:
    PageFrame(QWidget *page, QWidget *parent) : QWidget(parent)
    {
        auto *layout = new QVBoxLayout(this);
        // The margin keeps the page off the outermost pixel; a child is drawn over its parent and
        // would otherwise cover the border.
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(page);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintRoundedRect(painter, QRectF(rect()), 8, Qt::transparent, design::Palette::line.in(this));
    }
};

class ResultView final : public Fill {
public:
    // Widgets are created once with empty texts, which sync() fills in. `state` and `renderer` are
    // kept or passed on by reference, not owned.
    ResultView(ResultState &state, Renderer &renderer, std::function<void(const QString &)> onCopy,
               std::function<void()> onClose, QWidget *parent)
        : Fill(design::Palette::ground, parent)
        , m_state(state)
        , m_onCopy(std::move(onCopy))
        , m_onClose(std::move(onClose))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        // Header: title, kind label or mode switch, provider and time.
        auto *header = new QWidget(this);
        header->setFixedHeight(headerHeight);
        m_headerRow = new QHBoxLayout(header);
        m_headerRow->setContentsMargins(14, 0, 14, 0);
        m_headerRow->setSpacing(8);
        m_title = new design::TextLabel(QString(), design::Palette::ink,
                                        design::uiFont(13, QFont::DemiBold, design::FontDesign::rounded), header);
        m_kindLabel = new KindLabel(header);
        m_kindLabel->setObjectName(QStringLiteral("kindLabel"));
        m_timing = new design::TextLabel(QString(), design::Palette::faint,
                                         design::uiFont(11, QFont::Normal, design::FontDesign::monospaced), header);
        m_headerRow->addWidget(m_title);
        m_headerRow->addWidget(m_kindLabel);
        m_headerRow->addStretch(1);
        m_headerRow->addWidget(m_timing);
        column->addWidget(header);
        column->addWidget(divider(this));

        // The offer to load external content, while the page withholds some.
        m_externalBar = new Fill(design::Palette::surface, this);
        m_externalBar->setObjectName(QStringLiteral("externalBar"));
        auto *bar = new QHBoxLayout(m_externalBar);
        bar->setContentsMargins(18, 7, 18, 7);
        bar->setSpacing(8);
        bar->addWidget(new design::SymbolIcon(QStringLiteral("shield.lefthalf.filled"), 11, design::Palette::warn,
                                              QFont::DemiBold, m_externalBar));
        m_blockedText = new design::TextLabel(QString(), design::Palette::muted, design::uiFont(12), m_externalBar);
        bar->addWidget(m_blockedText);
        bar->addStretch(1);
        m_showExternal = new design::GhostButton(QString(), QString(), true, m_externalBar);
        m_showExternal->setObjectName(QStringLiteral("showExternal"));
        // Sets only the permission; the resulting changed() passes it to the page. The bar follows
        // blocked(), so it stays until the page reports that nothing is withheld.
        connect(m_showExternal, &QAbstractButton::clicked, this, [this] { m_state.setExternal(true); });
        bar->addWidget(m_showExternal);
        column->addWidget(m_externalBar);
        m_externalDivider = divider(this);
        column->addWidget(m_externalDivider);

        // The page.
        m_page = new RenderedView(renderer);
        connect(m_page, &RenderedView::blocked, &m_state, &ResultState::setBlocked);
        auto *pageArea = new QWidget(this);
        auto *pageLayout = new QVBoxLayout(pageArea);
        pageLayout->setContentsMargins(14, 14, 14, 14);
        pageLayout->addWidget(new PageFrame(m_page, pageArea));
        // The stretch of 1 gives the page area the spare height when the window grows, while the
        // header keeps its fixed height.
        column->addWidget(pageArea, 1);
        column->addWidget(divider(this));

        // Footer: count, Close, Copy all.
        auto *footer = new Fill(design::Palette::surface, this);
        auto *footerRow = new QHBoxLayout(footer);
        footerRow->setContentsMargins(18, 10, 18, 10);
        footerRow->setSpacing(10);
        m_count = new design::TextLabel(QString(), design::Palette::faint,
                                        design::uiFont(11, QFont::Normal, design::FontDesign::monospaced), footer);
        m_count->setObjectName(QStringLiteral("charCount"));
        footerRow->addWidget(m_count);
        footerRow->addStretch(1);
        m_close = new design::TextButton(QString(), footer);
        m_close->setObjectName(QStringLiteral("close"));
        connect(m_close, &QAbstractButton::clicked, this, [this] { m_onClose(); });
        footerRow->addWidget(m_close);
        m_copyAll = new design::PillButton(QString(), QStringLiteral("doc.on.doc"), false, footer);
        m_copyAll->setObjectName(QStringLiteral("copyAll"));
        connect(m_copyAll, &QAbstractButton::clicked, this, [this] { copyAll(); });
        footerRow->addWidget(m_copyAll);
        column->addWidget(footer);

        // Shortcuts apply to the whole window by default, so these don't depend on which of its
        // widgets has the focus.
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, this, [this] { m_onClose(); });
        auto *copy = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this);
        connect(copy, &QShortcut::activated, this, [this] { copyAll(); });

        // Must stay last: sync() uses the widget pointers, which have no value until the code
        // above has assigned them.
        connect(&m_state, &ResultState::changed, this, &ResultView::sync);
        sync();
    }

private:
    void copyAll()
    {
        // Copies the original text, not the rendered page, whichever form is on display. The
        // button and the shortcut both end here, so both also close the window.
        m_onCopy(m_state.text());
        m_onClose();
    }

    // Texts are read again at every change, so they follow the interface language.
    void sync()
    {
        const ContentKind kind = m_state.kind();
        // The kind label and the mode switch exclude each other: code kinds get the label, html
        // and plain get the switch.
        const bool code = kind != ContentKind::html && kind != ContentKind::plain;
        m_title->setText(m_state.title());
        m_kindLabel->setVisible(code);
        m_kindLabel->setText(contentKindName(kind).toUpper());
        syncSwitch(kind);
        // Provider "A" with 840 ms gives "A · 840 ms".
        m_timing->setText(m_state.provider() + QStringLiteral(" · ") + QString::number(m_state.elapsedMs())
                          + QStringLiteral(" ms"));

        m_externalBar->setVisible(m_state.blocked());
        m_externalDivider->setVisible(m_state.blocked());
        m_blockedText->setText(Language::pick(QStringLiteral("External images and links are blocked."),
                                              QStringLiteral("Đã chặn ảnh và link bên ngoài.")));
        m_showExternal->setText(Language::pick(QStringLiteral("Show external content"),
                                               QStringLiteral("Hiện nội dung bên ngoài")));

        // QString::size() would count UTF-16 units, two for many emoji, so the count goes through
        // Graphemes.
        m_count->setText(L::charCount(Graphemes::count(m_state.text())));
        m_close->setText(Language::pick(QStringLiteral("Close"), QStringLiteral("Đóng")));
        m_copyAll->setText(Language::pick(QStringLiteral("Copy all"), QStringLiteral("Copy tất cả")));

        // Runs at every change, so a change of the blocked flag alone passes the same text, mode
        // and permission again.
        m_page->setContent(m_state.text(), m_state.mode(), m_state.external());
    }

    // The switch's options are fixed when it is made: it is made again when the kind or the language changes.
    void syncSwitch(ContentKind kind)
    {
        // Stays empty for code kinds, which removes the switch. The option values are the preview
        // flag itself, turned back with toBool() on activation.
        QList<design::Segmented::Option> options;
        if (kind == ContentKind::html) {
            options = {{false, Language::pick(QStringLiteral("Source"), QStringLiteral("Mã nguồn"))},
                       {true, Language::pick(QStringLiteral("Preview"), QStringLiteral("Xem"))}};
        } else if (kind == ContentKind::plain) {
            options = {{false, Language::pick(QStringLiteral("Text"), QStringLiteral("Văn bản"))},
                       {true, QStringLiteral("Markdown")}};
        }
        // The labels take part in the comparison, so a language change counts as new options.
        // While kind and language stay the same, a click on the switch comes back here without
        // deleting the switch whose signal is still running.
        if (options != m_switchOptions) {
            // Deleting also takes the switch out of the row and clears the QPointer. Going from
            // html to json ends here with no switch, and the check below skips it.
            delete m_switch;
            m_switchOptions = options;
            if (!options.isEmpty()) {
                m_switch = new design::Segmented(options, m_state.preview(), true);
                m_switch->setObjectName(QStringLiteral("modeSwitch"));
                m_switch->setFixedWidth(switchWidth);
                connect(m_switch, &design::Segmented::activated, &m_state,
                        [this](const QVariant &value) { m_state.setPreview(value.toBool()); });
                // Placed after the stretch and right before the timing: title, label and stretch
                // hold 0 to 2, so the switch goes in at 3 and the timing moves to 4.
                m_headerRow->insertWidget(m_headerRow->indexOf(m_timing), m_switch);
            }
        }
        // Needed for a kept switch too: after the user picks Source, a new HTML result sets
        // preview back to true with unchanged options.
        if (m_switch)
            m_switch->setSelection(m_state.preview(), true);
    }

    ResultState &m_state;
    std::function<void(const QString &)> m_onCopy;
    std::function<void()> m_onClose;
    QHBoxLayout *m_headerRow;
    design::TextLabel *m_title;
    KindLabel *m_kindLabel;
    // Null while the kind has no switch, unlike the widgets that live as long as the view.
    QPointer<design::Segmented> m_switch;
    QList<design::Segmented::Option> m_switchOptions;
    design::TextLabel *m_timing;
    QWidget *m_externalBar;
    QWidget *m_externalDivider;
    design::TextLabel *m_blockedText;
    design::GhostButton *m_showExternal;
    RenderedView *m_page;
    design::TextLabel *m_count;
    design::TextButton *m_close;
    design::PillButton *m_copyAll;
};

} // namespace

// ------------------------------------------------------------------------------------------------------------
// ResultWindow

ResultWindow::ResultWindow(const QString &scriptsFolder) : m_scriptsFolder(scriptsFolder)
{
    // Looked up at each copy, so a function assigned later takes effect; an empty one makes
    // copying do nothing.
    copyText = [](const QString &text) {
        QClipboard *clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    };
}

ResultWindow::~ResultWindow()
{
    // The window goes first, while the state and the renderer its view refers to still exist;
    // members are destroyed only after this body. Deleting null is fine when no result was ever
    // shown.
    delete m_window;
}

QWidget *ResultWindow::ensureWindow()
{
    if (m_window)
        return m_window;
    // The renderer's thread and the web engine start with the first result, never at launch.
    m_renderer = std::make_unique<Renderer>(m_scriptsFolder);
    // CustomizeWindowHint drops the default decorations, leaving the title, close and maximize
    // hints listed here.
    m_window = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                        | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    // Makes the close callback do nothing once the window is gone.
    QPointer<QWidget> window = m_window;
    auto *view = new ResultView(
        m_state, *m_renderer, [this](const QString &text) { if (copyText) copyText(text); },
        [window] { if (window) window->close(); }, m_window);
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    // Applied once, so a size chosen by the user stays for later results.
    m_window->resize(windowSize);
    m_window->installEventFilter(this);
    return m_window;
}

bool ResultWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the event before the window handles it. Queuing delays closed() until
    // control is back in the event loop, after the close has been dealt with.
    if (watched == m_window && event->type() == QEvent::Close)
        QMetaObject::invokeMethod(this, &ResultWindow::closed, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

void ResultWindow::show(const QString &title, const QString &provider, const QString &text, qint64 elapsedMs)
{
    // On the first call no view is listening yet, and the view's constructor reads this state;
    // later calls reach the existing view through changed().
    m_state.setResult(title, provider, text, elapsedMs);
    QWidget *window = ensureWindow();
    window->setWindowTitle(title.isEmpty() ? QStringLiteral("Tavrenix") : title);
    // Centres the window again for each result, even when it is already open; without a screen the
    // position is left alone. A 560 by 450 frame on an available area of 1920 by 1040 at the
    // origin lands at (680, 295).
    if (QScreen *screen = screenUnderCursor()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    window->show();
    // show() does nothing for a window that is already visible, so raising and activating bring it
    // forward.
    window->raise();
    window->activateWindow();
}

} // namespace presentation
