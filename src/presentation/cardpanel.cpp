#include "presentation/cardpanel.h"

#include "platform/naturalscrolling.h"

#include <QPointingDevice>
#include <QWheelEvent>
#include <QWindow>

namespace presentation {

SwipePanel::SwipePanel(platform::NaturalScrolling &naturalScrolling)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_naturalScrolling(naturalScrolling)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Tavrenix"));
    // The first placement replaces this size.
    resize(460, 260);
    winId();
    // Filtering the window rather than the widgets sees every wheel event before the card under the pointer.
    windowHandle()->installEventFilter(this);
}

SwipePanel::~SwipePanel()
{
    if (QWindow *window = windowHandle())
        window->removeEventFilter(this);
}

bool SwipePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && watched == windowHandle())
        return takeWheel(*static_cast<QWheelEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

bool SwipePanel::takeWheel(const QWheelEvent &event)
{
    // Momentum after the fingers lift is not finger travel.
    if (event.phase() == Qt::ScrollMomentum)
        return false;
    const QPointF delta = event.pixelDelta().isNull() ? QPointF(event.angleDelta()) * pointsPerAngleUnit
                                                      : QPointF(event.pixelDelta());
    // Deltas follow the content; with natural scrolling they are inverted and follow the fingers instead. A
    // positive horizontal delta scrolls toward the left. Only the sideways travel needs the direction.
    const bool natural = delta.x() != 0 && scrollsNaturally(event);
    const QPointF fingers(natural ? delta.x() : -delta.x(), delta.y());
    QPointF inList = event.position();
    if (outward() < 0)
        inList.rx() -= band;
    const std::optional<QUuid> flicked = m_flick.feed(fingers, qint64(event.timestamp()), inList);
    if (!flicked)
        return false;
    if (m_onFlick)
        m_onFlick(*flicked);
    return true;
}

bool SwipePanel::scrollsNaturally(const QWheelEvent &event) const
{
    // Qt on X11 never marks a wheel event inverted, so the device's own setting decides there.
    if (event.inverted())
        return true;
    const QPointingDevice *device = event.pointingDevice();
    return m_naturalScrolling.isEnabled(device ? device->systemId() : 0);
}

} // namespace presentation
