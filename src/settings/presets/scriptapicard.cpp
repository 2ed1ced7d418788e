/*
 * Shows help for scripts in two faces: an intro that offers a ready prompt to copy for an AI, and
 * a reference page with the script template and the API rows. Both are built in the constructor;
 * showReference() swaps the first for the second, and nothing here switches back. The copy buttons
 * of both faces lead to copyPrompt(), and refreshButtons() gives them the same text and symbol,
 * once at the press and again when the m_copied timer runs out.
 */
#include "scriptapicard.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/popover.h"
#include "model/language.h"
#include "model/scriptapireference.h"
#include "platform/clipboard.h"
#include "presetfields.h"
#include "script/scriptrunner.h"
#include "settings/listpieces.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace settings {

using namespace design;
using namespace std::chrono_literals;

namespace {

constexpr QSize referenceSize{620, 520};
constexpr int introTextWidth = 330;
constexpr int codeColumnWidth = 215;

QString copyTitle(bool copied)
{
    return copied ? Language::pick("Copied", "Đã copy") : QStringLiteral("Copy AI");
}

QString copySymbol(bool copied)
{
    return copied ? QStringLiteral("checkmark") : QStringLiteral("sparkles");
}

// The text is set as plain text, so a "<" in a line of code is shown and not read as the start of
// a tag.
TextLabel *selectable(const QString &text, PaletteColor color, const QFont &font)
{
    auto *label = new TextLabel(text, color, font);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

/// A note of the reference: the words it marks as code (between backticks, for the prompt's sake) are set in
/// the code font instead, without the marks.
TextLabel *noteLabel(const QString &note)
{
    auto *label = selectable(QString(), Palette::muted, uiFont(11));
    // Splitting at the backticks leaves ordinary text at even positions and code at odd ones: "Use
    // `x` now" gives "Use ", "x" and " now", and only index 1 is code.
    const QStringList parts = note.split(QLatin1Char('`'));
    // A pair of marks gives at least three parts. With fewer, the note is shown unchanged as plain
    // text, a single stray mark included.
    if (parts.size() < 3) {
        label->setText(note);
        return label;
    }
    const QString codeFamily = uiFont(11, QFont::Normal, FontDesign::monospaced).family();
    QString html;
    for (int i = 0; i < parts.size(); ++i) {
        // Escaped because the label is about to read the text as HTML: "a < b" becomes "a &lt; b"
        // and is then shown as it was written.
        const QString text = parts[i].toHtmlEscaped();
        // Both values are put in by one arg() call, so a "%1" or "%2" inside them is not taken for
        // a placeholder.
        html += i % 2 ? QStringLiteral("<span style=\"font-family:'%1'\">%2</span>").arg(codeFamily, text) : text;
    }
    // selectable() set the label to plain text, which would show the tags themselves, so the
    // format is changed before the HTML goes in.
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    return label;
}

/// The script template on a rounded `Palette::ground` plate.
class TemplatePlate : public QWidget {
public:
    TemplatePlate()
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        auto *code = selectable(PresetFields::scriptTemplate(), Palette::ink, uiFont(11, QFont::Normal, FontDesign::monospaced));
        code->setAccessibleName(QStringLiteral("Script API"));
        layout->addWidget(code);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedRect(painter, rect(), 8, Palette::ground.in(this));
    }
};

/// The whole card's `Palette::surface` background.
class Surface : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Palette::surface.in(this));
    }
};

} // namespace

ScriptAPICard::ScriptAPICard(platform::Clipboard *clipboard, QWidget *parent) : QWidget(parent), m_clipboard(clipboard)
{
    m_copied.setSingleShot(true);
    m_copied.setInterval(2s);
    connect(&m_copied, &QTimer::timeout, this, &ScriptAPICard::refreshButtons);

    auto *surface = new Surface;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(surface);
    auto *faces = new QVBoxLayout(surface);
    faces->setContentsMargins(0, 0, 0, 0);
    m_intro = buildIntro();
    m_reference = buildReference();
    // Hidden explicitly, so that isReading() answers false and the layout reserves none of the
    // page's 620 by 520 while the intro is shown.
    m_reference->hide();
    faces->addWidget(m_intro);
    faces->addWidget(m_reference);
    refreshButtons();
}

QWidget *ScriptAPICard::buildIntro()
{
    auto *intro = new QWidget;
    auto *column = new QVBoxLayout(intro);
    column->setContentsMargins(30, 26, 30, 22);
    column->setSpacing(12);
    column->setAlignment(Qt::AlignHCenter);

    auto *icon = new SymbolIcon(QStringLiteral("sparkles"), 24, Palette::accent, QFont::Light);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = new TextLabel(Language::pick("You don't have to write the code yourself", "Không cần tự viết code"), Palette::ink,
                                uiFont(15, QFont::DemiBold, FontDesign::rounded));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *explanation = new TextLabel(
        Language::pick("Hit the button below and paste it into Claude, ChatGPT, or whatever AI you already use — the prompt "
            "carries the shape and the whole API, so all that is left is telling it what you want the script to do.",
            "Bấm nút dưới đây rồi dán vào Claude, ChatGPT, hay bất cứ AI nào bạn đang xài — prompt đã có sẵn khuôn "
            "và toàn bộ API, việc còn lại là kể cho nó nghe bạn muốn script làm gì."),
        Palette::muted, uiFont(12));
    explanation->setWordWrap(true);
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setFixedWidth(introTextWidth);
    column->addWidget(explanation, 0, Qt::AlignHCenter);
    column->addSpacing(3);
    m_introCopy = new PillButton(copyTitle(false), copySymbol(false));
    connect(m_introCopy, &QAbstractButton::clicked, this, &ScriptAPICard::copyPrompt);
    column->addWidget(m_introCopy, 0, Qt::AlignHCenter);
    m_readingLink = new TextButton(Language::pick("Fine, I would rather read it myself", "Thôi, tôi vẫn muốn tự đọc") +
                                   QStringLiteral(" →"));
    m_readingLink->setAccessibleName(m_readingLink->text());
    connect(m_readingLink, &QAbstractButton::clicked, this, &ScriptAPICard::showReference);
    column->addWidget(m_readingLink, 0, Qt::AlignHCenter);
    return intro;
}

QWidget *ScriptAPICard::buildReference()
{
    auto *reference = new QWidget;
    reference->setFixedSize(referenceSize);
    auto *column = new QVBoxLayout(reference);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(16, 11, 16, 11);
    header->addWidget(new TextLabel(QStringLiteral("Script API"), Palette::ink, uiFont(12, QFont::DemiBold, FontDesign::rounded)),
                      0, Qt::AlignVCenter);
    header->addStretch(1);
    m_referenceCopy = new MiniButton(copyTitle(false), copySymbol(false));
    m_referenceCopy->setToolTip(Language::pick("Copies this page as a prompt — paste it into any AI and have it write the script.",
                                    "Copy cả trang này thành prompt, dán vào AI nào cũng được để nó viết script."));
    connect(m_referenceCopy, &QAbstractButton::clicked, this, &ScriptAPICard::copyPrompt);
    header->addWidget(m_referenceCopy, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addWidget(Fill::divider());

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar keeps its place at all times, so the width left for the wrapped notes does not
    // depend on the page's height.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->viewport()->setAutoFillBackground(false);
    auto *page = new QWidget;
    auto *blocks = new QVBoxLayout(page);
    blocks->setContentsMargins(16, 16, 16, 16);
    blocks->setSpacing(18);
    blocks->addWidget(new TemplatePlate);
    const QFont codeFont = uiFont(11, QFont::Normal, FontDesign::monospaced);
    for (const ScriptAPISection &section : L::scriptAPISections()) {
        auto *block = new QVBoxLayout;
        block->setSpacing(8);
        block->addWidget(new Eyebrow(section.title));
        for (const ScriptAPIRow &row : section.rows) {
            auto *line = new QHBoxLayout;
            line->setSpacing(14);
            auto *code = selectable(row.code, Palette::ink, codeFont);
            // The fixed code column lines the notes up across rows. Of the page's 620, the margins
            // of 16 on both sides take 32, the code 215 and the gap 14, which leaves 359, less the
            // scroll bar, for the note.
            code->setFixedWidth(codeColumnWidth);
            line->addWidget(code, 0, Qt::AlignTop);
            line->addWidget(noteLabel(row.note), 1, Qt::AlignTop);
            block->addLayout(line);
        }
        blocks->addLayout(block);
    }
    blocks->addStretch(1);
    scroll->setWidget(page);
    // setWidget() switches the page's background fill on, so it has to be switched off afterwards;
    // the card's surface then shows through.
    page->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    return reference;
}

void ScriptAPICard::copyPrompt()
{
    if (m_clipboard)
        m_clipboard->setText(script::ScriptRunner::aiPrompt());
    // Starting a running timer restarts it: with presses at 0 s and 1.5 s it fires at 3.5 s, not
    // at 2 s.
    m_copied.start();
    refreshButtons();
}

void ScriptAPICard::showReference()
{
    // The link that was pressed goes with the intro: the keyboard goes on at the page's copy button.
    const bool hadFocus = m_intro->isAncestorOf(QApplication::focusWidget());
    // The order matters: a widget that is still hidden cannot take the focus, and hiding the intro
    // first would let Qt move the focus somewhere else. For the same reason hadFocus is read
    // before anything changes.
    m_reference->show();
    if (hadFocus)
        m_referenceCopy->setFocus(Qt::OtherFocusReason);
    m_intro->hide();
    // Only once the intro is hidden does the layout's size hint stand for the reference page
    // alone.
    adjustSize();
    // The popover holding the card grows with it and is placed again, so that it stays on the screen.
    if (auto *popover = qobject_cast<Popover *>(window()))
        popover->refit();
    else if (QWidget *window = this->window(); window != this)
        window->adjustSize();
}

bool ScriptAPICard::isReading() const
{
    // isHidden() tells whether the page itself was hidden, whatever the state of its parents.
    // isVisible() would also be false while the card is not on the screen.
    return !m_reference->isHidden();
}

void ScriptAPICard::refreshButtons()
{
    const bool copied = isCopied();
    // The cast gives both entries the same type, which a braced list in a range loop needs.
    for (QAbstractButton *button : {m_introCopy, static_cast<QAbstractButton *>(m_referenceCopy)}) {
        button->setText(copyTitle(copied));
        button->setAccessibleName(button->text());
        // Both buttons have to derive from CapsuleButton, since this cast is not checked at run
        // time.
        static_cast<CapsuleButton *>(button)->setSymbol(copySymbol(copied));
    }
}

} // namespace settings
