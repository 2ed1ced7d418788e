#pragma once

#include "design/palette.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace design {

/// A label whose text colour is a palette colour, re-resolved whenever the appearance changes.
class TextLabel : public QLabel {
    Q_OBJECT
public:
    TextLabel(const QString &text, PaletteColor color, const QFont &font, QWidget *parent = nullptr);
    void setColor(PaletteColor color);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyColor();

    PaletteColor m_color;
};

/// A system symbol at the size it takes beside text of `points`, tinted with a palette colour.
class SymbolIcon : public QWidget {
    Q_OBJECT
public:
    SymbolIcon(const QString &name, qreal points, PaletteColor color, QFont::Weight weight = QFont::Medium,
               QWidget *parent = nullptr);
    void setName(const QString &name);
    void setColor(PaletteColor color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    qreal m_points;
    PaletteColor m_color;
    QFont::Weight m_weight;
};

/// The small upper-case caption above a group: 10 pt bold, spaced, `Palette::faint`.
class Eyebrow : public TextLabel {
    Q_OBJECT
public:
    explicit Eyebrow(const QString &text, QWidget *parent = nullptr);
};

/// The rounded panel that holds a group: `content` inside `padding`, filling the width offered, on a
/// `Palette::surface` fill with a 1-point `Palette::line` border. Takes ownership of `content`.
class Card : public QWidget {
    Q_OBJECT
public:
    explicit Card(QWidget *content, qreal padding = 14, QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
};

/// A labelled row of a form: the label right-aligned in a 96-point column, 12 apart from the content, and an
/// optional hint 3 below the content. The label lines up with the content's first line of text.
class Field : public QWidget {
    Q_OBJECT
public:
    Field(const QString &label, QWidget *content, const QString &hint = QString(), QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }
    /// Changes the hint; an empty one hides it.
    void setHint(const QString &hint);
    QString hint() const;

protected:
    bool event(QEvent *event) override;

private:
    void alignLabel();

    TextLabel *m_label;
    QWidget *m_content;
    TextLabel *m_hint;
};

/// `widgets` side by side at their own widths at the start of a row that leaves the rest of its width empty,
/// `spacing` apart (the style's spacing when negative): a control of fixed width in a Field, for one. The row
/// takes ownership of them.
QWidget *leadingRow(const QList<QWidget *> &widgets, int spacing = -1);

/// A vertical layout without margins, its items `spacing` apart, installed on `owner`.
QVBoxLayout *column(QWidget *owner, int spacing);
/// A horizontal layout without margins, its items `spacing` apart, installed on `owner`.
QHBoxLayout *row(QWidget *owner, int spacing);

/// A group that opens and closes: a header of a chevron and a caption, tinted `Palette::muted`, and the content
/// 10 below it while open. Starts closed; the header is the button that toggles it. Takes ownership of `content`.
class Disclosure : public QWidget {
    Q_OBJECT
public:
    Disclosure(const QString &caption, QWidget *content, QWidget *parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QAbstractButton *header() const { return m_header; }
    QWidget *content() const { return m_content; }

signals:
    /// The user opened or closed the group.
    void toggled(bool expanded);

private:
    QAbstractButton *m_header;
    SymbolIcon *m_chevron;
    QWidget *m_content;
    bool m_expanded = false;
};

/// An inline warning or information line: a symbol and wrapping text in the tint, on the tint at 10 %.
class Notice : public QWidget {
    Q_OBJECT
public:
    enum class Kind { warn, info };
    Notice(Kind kind, const QString &text, QWidget *parent = nullptr);
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    TextLabel *m_text;
};

/// The single-line text input: no bezel, 8 by 5 padding, `Palette::raised` fill with a `Palette::line` border.
/// `mono` gives 11-point monospaced text, otherwise 12-point text. Every keystroke emits `textEdited`.
class PlainTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit PlainTextField(const QString &placeholder, bool mono = false, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();
};

/// A panel filled with one palette colour: the backgrounds of window regions, and (one point thick) the
/// rules between them.
class Fill : public QWidget {
    Q_OBJECT
public:
    explicit Fill(PaletteColor color, QWidget *parent = nullptr);
    /// A horizontal one-point rule in `Palette::line`.
    static Fill *divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaletteColor m_color;
};

} // namespace design
