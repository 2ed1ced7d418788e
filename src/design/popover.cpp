#include "popover.h"

#include "drawing.h"
#include "palette.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace design {

namespace {
constexpr int popoverRadius = 10;
constexpr int gapBelowAnchor = 4;
} // namespace

Popover::Popover(QWidget *anchor, QWidget *content) : QWidget(anchor, Qt::Popup | Qt::FramelessWindowHint), m_content(content)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
}

Popover *Popover::open(QWidget *anchor, QWidget *content)
{
    auto *popover = new Popover(anchor, content);
    popover->adjustSize();
    popover->place();
    popover->show();
    // The keyboard goes on in the popover: Tab walks its controls, Escape closes it.
    for (QWidget *next = popover->nextInFocusChain(); next != popover && popover->isAncestorOf(next);
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(popover)) {
            next->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
    return popover;
}

void Popover::refit()
{
    adjustSize();
    place();
}

void Popover::place()
{
    QWidget *anchor = parentWidget();
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QRect frame(QPoint(button.center().x() - width() / 2, button.bottom() + 1 + gapBelowAnchor), size());
    if (const QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen()) {
        QRect room = screen->availableGeometry();
        // Kept inside the anchor's window where it fits there, so that it never covers the window's own
        // buttons below; it opens above the anchor when the room is there and not below.
        if (const QRect window = anchor->window()->frameGeometry() & room;
            window.height() >= frame.height() && window.width() >= frame.width())
            room = window;
        const QRect above = frame.translated(0, button.top() - gapBelowAnchor - frame.bottom() - 1);
        if (frame.bottom() > room.bottom() && above.top() >= room.top())
            frame = above;
        frame.moveLeft(qBound(room.left(), frame.left(), qMax(room.left(), room.right() - frame.width())));
        frame.moveTop(qBound(room.top(), frame.top(), qMax(room.top(), room.bottom() - frame.height())));
    }
    move(frame.topLeft());
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedRect(painter, rect(), popoverRadius, Palette::surface.in(this), Palette::line.in(this), 1);
}

} // namespace design
