/*
 * Paints two soft radial discs whose four centre coordinates are springs. The page number selects
 * a row of fixed coordinates, setPage sends the springs there, and their value changes schedule
 * repaints. Painting reads the springs' present values rather than the page's targets, so a
 * half-finished drift is drawn where it currently stands.
 */
#include "onboarding/glow.h"

#include "design/palette.h"

#include <QPainter>
#include <QRadialGradient>

namespace onboarding {

namespace {
const design::Spring driftSpring{1.6, 1};
constexpr qreal accentRadius = 340;
constexpr qreal selectRadius = 260;

struct Arrangement {
    qreal x1, y1, x2, y2;
};
constexpr Arrangement arrangements[] = {
    {600, 40, 80, 470}, {680, 330, 60, 60}, {380, 10, 680, 500}, {660, 200, 140, 520}, {120, 330, 640, 90},
};

const Arrangement &arrangement(int page)
{
    // Out-of-range pages use the nearest row: -1 gives the first arrangement and 7 gives the last.
    return arrangements[qBound(0, page, int(std::size(arrangements)) - 1)];
}

void paintDisc(QPainter &painter, QPointF centre, qreal radius, QColor color, qreal opacity)
{
    QRadialGradient gradient(centre, radius);
    color.setAlphaF(float(opacity));
    gradient.setColorAt(0, color);
    // The outer stop keeps the disc's own colour and drops only its alpha, so the edge fades
    // without shifting towards another hue.
    color.setAlphaF(0);
    gradient.setColorAt(1, color);
    painter.fillRect(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), gradient);
}
} // namespace

Glow::Glow(int page, QWidget *parent)
    : QWidget(parent),
      m_page(page),
      m_x1(arrangement(page).x1, 0.1),
      m_y1(arrangement(page).y1, 0.1),
      m_x2(arrangement(page).x2, 0.1),
      m_y2(arrangement(page).y2, 0.1)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    for (design::SpringValue *value : {&m_x1, &m_y1, &m_x2, &m_y2})
        connect(value, &design::SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void Glow::setPage(int page)
{
    if (page == m_page)
        return;
    // The page is stored as given, unclamped. Going from 4 to 5 therefore changes page() while the
    // targets stay those of the last row.
    m_page = page;
    const Arrangement &to = arrangement(page);
    const std::pair<design::SpringValue *, qreal> moves[] = {{&m_x1, to.x1}, {&m_y1, to.y1}, {&m_x2, to.x2}, {&m_y2, to.y2}};
    for (const auto &[value, target] : moves) {
        if (design::Motion::reduceMotion())
            value->jumpTo(target);
        else
            value->animateTo(target, driftSpring);
    }
}

std::pair<QPointF, QPointF> Glow::centres(int page)
{
    const Arrangement &a = arrangement(page);
    return {QPointF(a.x1, a.y1), QPointF(a.x2, a.y2)};
}

std::pair<QPointF, QPointF> Glow::shownCentres() const
{
    return {QPointF(m_x1.value(), m_y1.value()), QPointF(m_x2.value(), m_y2.value())};
}

bool Glow::isMoving() const
{
    return m_x1.isMoving() || m_y1.isMoving() || m_x2.isMoving() || m_y2.isMoving();
}

void Glow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const auto [accentCentre, selectCentre] = shownCentres();
    paintDisc(painter, accentCentre, accentRadius, design::Palette::accent.in(this), 0.2);
    paintDisc(painter, selectCentre, selectRadius, design::Palette::select.in(this), 0.5);
}

} // namespace onboarding
