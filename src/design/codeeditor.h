#pragma once

#include <QColor>
#include <QList>
#include <QPlainTextEdit>
#include <QWidget>

namespace design {

/// JavaScript colouring by five regular expressions over the whole text: numbers, keywords, strings, line
/// comments, block comments, applied in that order so that a later rule wins where matches overlap.
namespace JsHighlight {
enum class Kind { number, keyword, string, comment };
struct Span {
    int start;   // UTF-16 offset in the text
    int length;
    Kind kind;
    bool operator==(const Span &) const = default;
};
/// The coloured stretches of `text`, in order, not overlapping; uncoloured text has no span.
QList<Span> spans(const QString &text);
QColor color(Kind kind, bool dark);
} // namespace JsHighlight

class JsSyntaxHighlighter;

/// The multi-line plain-text editor: 12-point monospaced text, optional JavaScript colouring, a `Palette::warn`
/// border when `invalid`. Colours are formats laid over the text, so they never enter the undo history.
class CodeEditor : public QWidget {
    Q_OBJECT
public:
    explicit CodeEditor(qreal height = 120, bool js = false, QWidget *parent = nullptr);

    QString text() const;
    /// Replaces the text only when it differs, so the caret, selection and undo history survive an echo.
    void setText(const QString &text);
    bool isInvalid() const { return m_invalid; }
    void setInvalid(bool invalid);
    bool isJs() const { return m_js; }
    void setJs(bool js);
    QPlainTextEdit *textEdit() const { return m_edit; }

signals:
    /// The user changed the text (each keystroke, paste, undo).
    void textChanged(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyAppearance();

    QPlainTextEdit *m_edit;
    JsSyntaxHighlighter *m_highlighter;
    bool m_invalid = false;
    bool m_js;
    bool m_settingText = false;
    QString m_text;   // the last text seen, to tell edits from format changes
};

} // namespace design
