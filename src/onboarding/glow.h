#pragma once

#include "design/motion.h"

#include <QWidget>

namespace onboarding {

/// The soft coloured background of the onboarding window: two radial discs (accent and selection colours) that
/// drift to a new arrangement on every page. Drawn over the window's surface colour and under everything else,
/// in the window's coordinates; it takes no input or focus. With reduced motion the discs move at once.
class Glow : public QWidget {
    Q_OBJECT
public:
    explicit Glow(int page = 0, QWidget *parent = nullptr);

    int page() const { return m_page; }
    void setPage(int page);

    /// The disc centres of `page` (bounded to the five pages): the accent disc's, then the selection disc's.
    static std::pair<QPointF, QPointF> centres(int page);
    /// Where the discs are drawn now.
    std::pair<QPointF, QPointF> shownCentres() const;
    bool isMoving() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_page;
    design::SpringValue m_x1;
    design::SpringValue m_y1;
    design::SpringValue m_x2;
    design::SpringValue m_y2;
};

} // namespace onboarding
