/*
 * Colours JavaScript in a plain text editor set in a rounded frame. JsHighlight turns a whole text
 * into sorted spans, JsSyntaxHighlighter keeps the spans of the current text and cuts them to each
 * block, and CodeEditor holds the edit field, draws the frame and reports new text. A change of
 * text recomputes the spans inside the highlighter; a change of palette or of the js setting
 * reaches it through applyAppearance(). Formatting itself raises change signals, so both classes
 * remember the last text and compare against it.
 */
#include "codeeditor.h"

#include "design/drawing.h"
#include "design/palette.h"

#include <QEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QVBoxLayout>

#include <vector>

namespace design {

namespace JsHighlight {

namespace {
struct Rule {
    QRegularExpression expression;
    Kind kind;
};

// The words are joined with | into one expression, so an entry must not hold characters special to
// regular expressions.
const QStringList keywords = {
    "async",  "await",   "break",   "case",   "catch",      "class",  "const",  "continue",  "default", "delete",
    "do",     "else",    "export",  "extends", "false",     "finally", "for",   "function",  "if",      "import",
    "in",     "instanceof", "let",  "new",    "null",       "of",     "return", "super",     "switch",  "this",
    "throw",  "true",    "try",     "typeof", "undefined",  "var",    "void",   "while",     "yield",
};

// The order of the rules is their precedence, as spans() lets a later rule overwrite an earlier
// one: numbers, keywords, strings, then comments. In "// if 1" the keyword and the number both end
// up as comment.
const std::vector<Rule> &rules()
{
    // Unicode-aware \b and \d, as in the regular-expression engine these rules were written for.
    static const auto options = QRegularExpression::UseUnicodePropertiesOption;
    // Compiled once, on the first call, and shared by all editors. Strings, template strings and
    // block comments match only when closed, so an unclosed one gets no colour of its own.
    static const std::vector<Rule> all = [] {
        std::vector<Rule> list{
            {QRegularExpression(QStringLiteral(R"(\b(?:0[xX][0-9a-fA-F]+|\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)\b)"), options),
             Kind::number},
            {QRegularExpression(QStringLiteral(R"(\b(?:)") + keywords.join(QLatin1Char('|')) + QStringLiteral(R"()\b)"),
                                options),
             Kind::keyword},
            {QRegularExpression(QStringLiteral(R"("(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'|`(?:\\.|[^`\\])*`)"), options),
             Kind::string},
            {QRegularExpression(QStringLiteral(R"(//[^\n]*)"), options), Kind::comment},
            {QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"), options | QRegularExpression::DotMatchesEverythingOption),
             Kind::comment},
        };
        for (const Rule &rule : list)
            Q_ASSERT_X(rule.expression.isValid(), "JsHighlight", qPrintable(rule.expression.errorString()));
        return list;
    }();
    return all;
}
} // namespace

// Marks every character with the kind of the last rule that matched it, then gathers equal
// neighbours into spans. The result is in text order, without overlaps or empty spans, which
// highlightBlock() relies on. For "let x = 1" it gives a keyword at 0 of length 3 and a number at
// 8 of length 1.
QList<Span> spans(const QString &text)
{
    constexpr qint8 none = -1;
    // One entry for each QChar, so indexes equal the offsets of the matches. The values of Kind
    // must fit in a qint8 and differ from -1.
    std::vector<qint8> kinds(size_t(text.size()), none);
    for (const Rule &rule : rules()) {
        auto matches = rule.expression.globalMatch(text);
        while (matches.hasNext()) {
            const auto match = matches.next();
            // For a quoted "if" the keyword rule marks characters 1 and 2, then the string rule
            // overwrites all four.
            std::fill(kinds.begin() + match.capturedStart(), kinds.begin() + match.capturedEnd(), qint8(rule.kind));
        }
    }
    QList<Span> result;
    for (int i = 0; i < int(kinds.size());) {
        int end = i + 1;
        while (end < int(kinds.size()) && kinds[size_t(end)] == kinds[size_t(i)])
            ++end;
        if (kinds[size_t(i)] != none)
            result.append({i, end - i, Kind(kinds[size_t(i)])});
        i = end;
    }
    return result;
}

QColor color(Kind kind, bool dark)
{
    switch (kind) {
    case Kind::keyword: return QColor::fromRgb(dark ? 0xFF7AB2 : 0x9B2393);
    case Kind::string: return QColor::fromRgb(dark ? 0xFF8170 : 0xC41A16);
    case Kind::number: return QColor::fromRgb(dark ? 0xD0BF69 : 0x1C00CF);
    case Kind::comment: break;
    }
    return QColor::fromRgb(dark ? 0x7F8C98 : 0x707F8C);
}

} // namespace JsHighlight

// Lays the spans of the whole text over each block as formats. The spans are computed for the whole document
// after every change of text, since a block comment or template string opened in one line colours the lines after
// it; the edited block is first re-formatted by the base class with the old spans, then every block again.
class JsSyntaxHighlighter : public QSyntaxHighlighter {
public:
    explicit JsSyntaxHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
    {
        // Formats laid by the highlighter also report a change of contents: only a change of text counts.
        QObject::connect(document, &QTextDocument::contentsChange, this, [this] {
            // The flag is tested first: rehighlight() in refresh() changes formats, and must not
            // start another refresh from within.
            if (!m_reformatting && this->document()->toPlainText() != m_text)
                refresh();
        });
    }

    void configure(bool enabled, bool dark)
    {
        // Called on every palette change, so an unchanged state must not cost a new pass over the
        // document. The initial state is off and light, which needs no formats.
        if (enabled == m_enabled && dark == m_dark)
            return;
        m_enabled = enabled;
        m_dark = dark;
        refresh();
    }

    void refresh()
    {
        // toPlainText() gives one character for each document position, with a line feed between
        // blocks, so span offsets can be compared with block positions.
        m_text = document()->toPlainText();
        // When disabled, the empty list makes rehighlight() clear the formats laid earlier.
        m_spans = m_enabled ? JsHighlight::spans(m_text) : QList<JsHighlight::Span>();
        m_reformatting = true;
        rehighlight();
        m_reformatting = false;
    }

protected:
    // Cuts the spans to this block and shifts them to its start. A span from 10 to 30 over a block
    // at 24 of length 12 becomes start 24 and end 30, so setFormat(0, 6).
    void highlightBlock(const QString &) override
    {
        const QTextBlock block = currentBlock();
        const int from = block.position();
        const int to = from + block.length();
        for (const JsHighlight::Span &span : std::as_const(m_spans)) {
            if (span.start + span.length <= from)
                continue;
            // The spans are sorted, so none after this one can reach into the block.
            if (span.start >= to)
                break;
            const int start = qMax(span.start, from);
            const int end = qMin(span.start + span.length, to);
            setFormat(start - from, end - start, JsHighlight::color(span.kind, m_dark));
        }
    }

private:
    QList<JsHighlight::Span> m_spans;
    bool m_enabled = false;
    bool m_dark = false;
    QString m_text;   // the text the spans were computed for
    bool m_reformatting = false;
};

// ---------------------------------------------------------------------------------------------------------------

namespace {
constexpr qreal editorRadius = 8;
constexpr int editorPadding = 6;
} // namespace

CodeEditor::CodeEditor(qreal height, bool js, QWidget *parent)
    : QWidget(parent), m_edit(new QPlainTextEdit), m_js(js)
{
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(uiFont(12, QFont::Normal, FontDesign::monospaced));
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_edit->setUndoRedoEnabled(true);
    // Tab moves on, so the keyboard never stays caught in the editor.
    m_edit->setTabChangesFocus(true);
    // The viewport stays unfilled, so the rounded background drawn in paintEvent() shows through
    // behind the text.
    m_edit->viewport()->setAutoFillBackground(false);
    // Text inset: 2 across (the document margin) and 4 down (2 more around the viewport).
    m_edit->document()->setDocumentMargin(2);
    m_edit->setContentsMargins(0, 2, 0, 2);
    // The height is that of the inner field; the padding adds 6 above and 6 below, so a height of
    // 120 makes the whole widget 132 high.
    m_edit->setFixedHeight(qRound(height));
    // The document owns the highlighter, which goes with it.
    m_highlighter = new JsSyntaxHighlighter(m_edit->document());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(editorPadding, editorPadding, editorPadding, editorPadding);
    layout->addWidget(m_edit);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // The editor reports format changes as changes too; only a new text is passed on.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = m_edit->toPlainText();
        if (text == m_text)
            return;
        m_text = text;
        // A text set by setText() is remembered like any other but not announced: the signal
        // reports only changes that come from the editor.
        if (!m_settingText)
            emit textChanged(text);
    });
    // Uses both the field and the highlighter, so it can run only once they exist.
    applyAppearance();
}

QString CodeEditor::text() const
{
    return m_edit->toPlainText();
}

void CodeEditor::setText(const QString &text)
{
    // Setting an equal text again would reset the cursor and clear the undo history, for instance
    // when an owner writes back what it was just told.
    if (m_edit->toPlainText() == text)
        return;
    // setPlainText() raises textChanged before it returns, so the flag needs to cover just this
    // call.
    m_settingText = true;
    m_edit->setPlainText(text);
    m_settingText = false;
    m_text = text;
}

void CodeEditor::setInvalid(bool invalid)
{
    m_invalid = invalid;
    update();
}

void CodeEditor::setJs(bool js)
{
    m_js = js;
    applyAppearance();
}

void CodeEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRoundedRect(painter, rect(), editorRadius, Palette::raised.in(this),
                     (m_invalid ? Palette::warn : Palette::line).in(this), 1);
}

void CodeEditor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyAppearance();
}

void CodeEditor::applyAppearance()
{
    QPalette palette = m_edit->palette();
    const QColor ink = Palette::ink.in(this);
    // The field has its own Text and Base colours, which do not follow the application palette by
    // themselves. They are set only when they differ, to spare a needless palette change.
    if (palette.color(QPalette::Text) != ink || palette.color(QPalette::Base) != Qt::transparent) {
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, ink);
        m_edit->setPalette(palette);
    }
    // Outside the condition, as the js setting may have changed while the colours stayed the same.
    m_highlighter->configure(m_js, Palette::isDark(this));
}

} // namespace design
