#pragma once

#include "design/controlaccessibility.h"
#include "design/motion.h"
#include "presentation/previewitem.h"

#include <QWidget>

#include <optional>

namespace settings {

/// A miniature screen with a mock result card in the chosen corner. A click in a quadrant, or a drag of the
/// card dropped anywhere, picks a corner and emits `picked` (also for the corner already chosen); what a new
/// corner does to the real cards is the owner's business. From the keyboard, the arrow keys pick the corner
/// they point to; assistive technologies see the corners as four radio buttons. Main thread.
class CardCornerPicker : public QWidget, public design::DrawnChoices {
    Q_OBJECT
public:
    using PreviewPosition = presentation::PreviewPosition;

    static constexpr QSize screenSize{560, 244};
    static constexpr QSizeF cardSize{150, 60};
    static constexpr qreal margin = 16;
    static constexpr qreal dragThreshold = 10;

    explicit CardCornerPicker(PreviewPosition position, QWidget *parent = nullptr);

    PreviewPosition position() const { return m_position; }
    /// Shows `position`, moving the card there with a spring.
    void setPosition(PreviewPosition position);

    /// The corner a card at rest in `from` lands on when dropped after moving by `drag`: the quadrant that
    /// holds its centre; a centre on a midline counts as left or bottom.
    static PreviewPosition landing(PreviewPosition from, QPointF drag);
    /// The card's centre at rest in `corner`.
    static QPointF restingCentre(PreviewPosition corner);
    /// The quadrant under `point`.
    static PreviewPosition quadrantAt(QPointF point);
    /// The corner whose dashed outline is drawn in the accent colour now; none when no outline is highlighted.
    std::optional<PreviewPosition> highlighted() const;
    bool isDragging() const { return m_dragging; }

    int count() const override { return int(PreviewPosition::allCases.size()); }
    QRectF itemRect(int index) const override;
    QString accessibleNameFor(int index) const override;
    QAccessible::Role itemRole() const override { return QAccessible::RadioButton; }
    int selectedIndex() const override;
    void clickItem(int index) override;

    QSize sizeHint() const override { return screenSize; }
    QSize minimumSizeHint() const override { return screenSize; }

signals:
    void picked(PreviewPosition position);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;

private:
    QRectF cardRect() const;
    QRectF spotRect(PreviewPosition corner) const;
    void pick(PreviewPosition corner, bool animated);

    PreviewPosition m_position;
    std::optional<PreviewPosition> m_hovering;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
    QPointF m_drag;
    design::SpringValue m_cardX;
    design::SpringValue m_cardY;
};

} // namespace settings
