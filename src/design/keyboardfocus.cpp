#include "keyboardfocus.h"

#include "palette.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include <iterator>

namespace design {

namespace {

constexpr int ringOutset = 3;
constexpr qreal ringWidth = 2;
constexpr qreal ringRadius = 7;
// Room kept around a control scrolled into view, so that its ring shows too.
constexpr int scrollMargin = 12;

// Drawn over the window, around the focused control, never taking a click.
class Ring : public QWidget {
public:
    explicit Ring(QWidget *window) : QWidget(window)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(QStringLiteral(" "));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::accent.in(this, 0.85), ringWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = ringWidth / 2;
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), ringRadius, ringRadius);
    }
};

bool pressesOnReturn(const QWidget *widget)
{
    const auto *button = qobject_cast<const QAbstractButton *>(widget);
    if (!button || !button->isEnabled())
        return false;
    // A dialog's push buttons already answer Return (the focused or the default one).
    return !(qobject_cast<const QPushButton *>(button) && qobject_cast<const QDialog *>(button->window()));
}

bool isReturn(const QEvent *event)
{
    const auto *key = static_cast<const QKeyEvent *>(event);
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

class KeyboardFocus : public QObject {
public:
    KeyboardFocus()
    {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { follow(now); });
    }

    QWidget *ring() const { return m_ring && m_ring->isVisible() ? m_ring.data() : nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // A focused button takes Return before any shortcut of its window does.
            if (watched == m_focus && isReturn(event) && pressesOnReturn(m_focus)) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (watched == m_focus && isReturn(event) && pressesOnReturn(m_focus)) {
                static_cast<QAbstractButton *>(m_focus.data())->animateClick();
                return true;
            }
            break;
        case QEvent::FocusIn:
            switch (static_cast<QFocusEvent *>(event)->reason()) {
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
            case Qt::ShortcutFocusReason:
                m_byKeyboard = true;
                break;
            case Qt::MouseFocusReason:
                m_byKeyboard = false;
                break;
            default: // a window or popover coming and going keeps the way the user moves
                break;
            }
            break;
        case QEvent::MouseButtonPress:
            if (m_byKeyboard) {
                m_byKeyboard = false;
                place();
            }
            break;
        case QEvent::Paint:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // A scroll moves the focused control without telling it; it is painted again then.
            if (watched == m_focus)
                place();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void follow(QWidget *now)
    {
        m_focus = now;
        if (now && m_byKeyboard)
            scrollIntoView(now);
        place();
    }

    // A control the keyboard reaches is never left scrolled out of sight, where typing would change it unseen;
    // every scroll area around it shows it, the inner ones first.
    static void scrollIntoView(QWidget *control)
    {
        for (QWidget *inside = control->parentWidget(); inside; inside = inside->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(inside); area && area->widget()
                && area->widget()->isAncestorOf(control))
                area->ensureWidgetVisible(control, scrollMargin, scrollMargin);
        }
    }

    void place()
    {
        QWidget *focus = m_focus;
        QWidget *window = focus ? focus->window() : nullptr;
        const bool byKeyboard = m_byKeyboard && window && window != focus && focus->isVisible()
            && !focus->visibleRegion().isEmpty();
        if (!byKeyboard) {
            if (m_ring)
                m_ring->hide();
            return;
        }
        if (!m_ring || m_ring->parentWidget() != window) {
            delete m_ring;
            m_ring = new Ring(window);
        }
        const QRect frame = QRect(focus->mapTo(window, QPoint()), focus->size())
                                .adjusted(-ringOutset, -ringOutset, ringOutset, ringOutset);
        // Only real changes: the ring lies over the control, so repainting it paints the control again.
        if (m_ring->geometry() != frame)
            m_ring->setGeometry(frame);
        if (window->children().constLast() != m_ring)
            m_ring->raise();
        if (m_ring->isHidden())
            m_ring->show();
    }

    QPointer<QWidget> m_focus;
    QPointer<Ring> m_ring;
    // The focus last moved by Tab, Shift+Tab or a shortcut, and no click since.
    bool m_byKeyboard = false;
};

KeyboardFocus *shared()
{
    static KeyboardFocus *focus = new KeyboardFocus; // lives as long as the application: its parent-less filter
    return focus;
}

} // namespace

void installKeyboardFocus()
{
    shared();
}

QWidget *focusRing()
{
    return shared()->ring();
}

void keepLastInTabOrder(std::initializer_list<QWidget *> last)
{
    if (last.size() == 0)
        return;
    QWidget *window = (*last.begin())->window();
    QWidget *tail = window->previousInFocusChain();
    while (tail != window && tail->focusPolicy() == Qt::NoFocus)
        tail = tail->previousInFocusChain();
    if (tail == *std::prev(last.end()))
        return;
    for (QWidget *widget : last) {
        QWidget::setTabOrder(tail, widget);
        tail = widget;
    }
}

} // namespace design
