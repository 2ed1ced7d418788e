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
    QRect frame(anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + gapBelowAnchor)), popover->size());
    frame.moveLeft(frame.left() - frame.width() / 2);
    if (const QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen()) {
        const QRect room = screen->availableGeometry();
        frame.moveLeft(qBound(room.left(), frame.left(), qMax(room.left(), room.right() - frame.width())));
        frame.moveTop(qBound(room.top(), frame.top(), qMax(room.top(), room.bottom() - frame.height())));
    }
    popover->move(frame.topLeft());
    popover->show();
    // The keyboard goes on in the popover: Tab walks its controls, Escape closes it.
    for (QWidget *next = popover->nextInFocusChain(); popover->isAncestorOf(next); next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisibleTo(popover)) {
            next->setFocus(Qt::PopupFocusReason);
            break;
        }
    }
    return popover;
}

void Popover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintRoundedRect(painter, rect(), popoverRadius, Palette::surface.in(this), Palette::line.in(this), 1);
}

} // namespace design
