#pragma once

#include "design/motion.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPointer>

namespace design {

/// The button behaviour shared by the design system's buttons ("lift"): a press shrinks the button to 95 % with
/// a spring; a hover may raise it by 2 points and add an accent glow beneath. The motion is drawn by a
/// `MotionEffect` that the button carries only while it is not at rest. Hover follows the pointer either at once
/// or with a spring, and subclasses draw their own hover look from `hover()`.
class LiftButton : public QAbstractButton {
    Q_OBJECT
public:
    /// How far the pointer hover has progressed, 0 to 1 (springs when `animatedHover`).
    qreal hover() const { return m_hover.value(); }
    bool isHovering() const { return m_hovering; }
    /// True while the press, hover or glow is away from rest.
    bool isLifted() const { return m_effect != nullptr; }

protected:
    struct LiftStyle {
        bool hoverLift;        // raise and (with glow) glow under the pointer
        bool glow;
        bool animatedHover;    // hover springs (capsule buttons) or switches at once
    };
    LiftButton(LiftStyle style, QWidget *parent);

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void setHovering(bool hovering);
    void updateEffect();

    LiftStyle m_style;
    bool m_hovering = false;
    SpringValue m_hover;
    SpringValue m_press;
    QPointer<MotionEffect> m_effect;
};

/// A small symbol-only button with a tooltip, for lists: a hover tile of `Palette::line`, press scale only.
class IconButton : public LiftButton {
    Q_OBJECT
public:
    IconButton(const QString &symbol, const QString &help, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

/// A capsule with a title and an optional leading symbol that cross-fades when it changes.
class CapsuleButton : public LiftButton {
    Q_OBJECT
public:
    /// Changes the leading symbol, cross-fading the glyphs.
    void setSymbol(const QString &symbol);

protected:
    CapsuleButton(LiftStyle style, const QString &title, const QString &symbol, QWidget *parent);
    bool hasSymbol() const { return !m_symbol.isEmpty(); }
    /// Draws the leading symbol in `box`, fading in over the previous one.
    void paintLeadingSymbol(QPainter &painter, const QRectF &box, const QColor &color) const;

private:
    QString m_symbol;
    QString m_previousSymbol;
    SpringValue m_symbolFade{1};
};

/// The primary action: an accent capsule, 30 high, with an optional leading symbol and trailing arrow that
/// nudges right under the pointer; it lifts and glows on hover.
class PillButton : public CapsuleButton {
    Q_OBJECT
public:
    explicit PillButton(const QString &title, const QString &symbol = QString(), bool arrow = false,
                        QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_arrow;
};

/// The secondary action: a translucent `Palette::raised` capsule with a thin ink border, regular (30 high) or
/// compact (24 high).
class GhostButton : public CapsuleButton {
    Q_OBJECT
public:
    explicit GhostButton(const QString &title, const QString &symbol = QString(), bool compact = false,
                         QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_compact;
};

/// The quietest action: a text that darkens under the pointer.
class TextButton : public LiftButton {
    Q_OBJECT
public:
    explicit TextButton(const QString &title, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

/// A check box named by its title. Its box is outlined in `Palette::faint`, which stands out from the field
/// colour in both appearances (the toolkit's outline, taken from the window colour, all but vanishes on a dark
/// window); the keyboard focus keeps the toolkit's highlighted edge.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString &title, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace design
