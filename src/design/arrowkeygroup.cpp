#include "arrowkeygroup.h"

#include "controlaccessibility.h"

#include <QAbstractButton>
#include <QChildEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace design {

ArrowKeyGroup::ArrowKeyGroup(QWidget *host, int columns) : QObject(host), m_host(host), m_columns(qMax(1, columns))
{
    host->installEventFilter(this);
    schedulePlacing();
}

ArrowKeyGroup *ArrowKeyGroup::of(const QWidget *host)
{
    return host ? host->findChild<ArrowKeyGroup *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QList<QWidget *> ArrowKeyGroup::members() const
{
    QList<QWidget *> members;
    for (QObject *child : m_host->children()) {
        auto *widget = qobject_cast<QWidget *>(child);
        // A member just made is shown by its layout a moment later; one hidden on purpose is left out.
        const bool hidden = widget && widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
        if (widget && !hidden && dynamic_cast<ChoiceWidget *>(widget))
            members.append(widget);
    }
    return members;
}

void ArrowKeyGroup::placeTabStop()
{
    const QList<QWidget *> all = members();
    QWidget *stop = all.value(0);
    for (QWidget *member : all) {
        if (member->hasFocus())
            return makeTabStop(member);
        if (dynamic_cast<ChoiceWidget *>(member)->isChosen())
            stop = member;
    }
    makeTabStop(stop);
}

void ArrowKeyGroup::makeTabStop(QWidget *stop)
{
    for (QWidget *member : members()) {
        member->installEventFilter(this); // installing again moves the filter to the front, nothing more
        member->setFocusPolicy(member == stop ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

// Members come and go while the host is being filled: the stop is placed once that is over.
void ArrowKeyGroup::schedulePlacing()
{
    if (m_placing)
        return;
    m_placing = true;
    QTimer::singleShot(0, this, [this] {
        m_placing = false;
        placeTabStop();
    });
}

bool ArrowKeyGroup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host) {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved)
            schedulePlacing();
        return false;
    }
    auto *member = qobject_cast<QWidget *>(watched);
    if (!member || member->parentWidget() != m_host)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        makeTabStop(member);
        break;
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        schedulePlacing();
        break;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            if (key->modifiers() & ~Qt::KeypadModifier)
                break;
            moveFrom(member, key->key());
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void ArrowKeyGroup::moveFrom(QWidget *member, int key)
{
    const QList<QWidget *> all = members();
    const int from = int(all.indexOf(member));
    if (from < 0)
        return;
    const int last = int(all.size()) - 1;
    const bool rightToLeft = member->layoutDirection() == Qt::RightToLeft;
    int to = from;
    switch (key) {
    case Qt::Key_Left: to = from + (rightToLeft ? 1 : -1); break;
    case Qt::Key_Right: to = from + (rightToLeft ? -1 : 1); break;
    // Up and down keep the column; in a list they are the previous and the next row.
    case Qt::Key_Up: to = from - m_columns; break;
    case Qt::Key_Down: to = from + m_columns; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = last; break;
    }
    if (m_columns > 1 && (key == Qt::Key_Left || key == Qt::Key_Right) && to / m_columns != from / m_columns)
        to = from; // left and right stay in their row of the grid
    if (to < 0 || to > last || to == from)
        return;
    QWidget *target = all[to];
    makeTabStop(target);
    target->setFocus(Qt::OtherFocusReason);
    if (auto *button = qobject_cast<QAbstractButton *>(target))
        button->click();
}

} // namespace design
