#pragma once

#include "design/motion.h"

#include <QPointer>
#include <QWidget>

namespace design {

/// The product's mark: a blue rounded plate carrying two key caps, drawn from shapes at any size, the same in
/// light and dark. Showing it plays the entrance (the plate grows and turns upright, then the keys drop in one
/// after the other); hiding plays it back. Either key can be pressed. The plate's shadow reaches beyond the square.
class LogoMark : public QWidget {
    Q_OBJECT
public:
    explicit LogoMark(qreal size, bool shown = true, QWidget *parent = nullptr);

    qreal markSize() const { return m_size; }
    bool isShown() const { return m_shown; }
    void setShown(bool shown);
    void setBackDown(bool down);
    void setFrontDown(bool down);
    bool isAnimating() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintKey(QPainter &painter, qreal x, qreal y, QRgb face, QRgb side, qreal down, qreal entrance) const;
    void updateShadow();

    qreal m_size;
    bool m_shown;
    SpringValue m_plate;
    SpringValue m_backEntrance;
    SpringValue m_frontEntrance;
    SpringValue m_backDown{0};
    SpringValue m_frontDown{0};
    QPointer<MotionEffect> m_shadow;
};

} // namespace design
