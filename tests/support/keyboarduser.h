#pragma once

#include "support/waitfor.h"
#include "support/xdotool.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>

#include <chrono>

/// Keys pressed on the X display, as a user presses them, waiting until this process has handled them.
class KeyboardUser {
public:
    static constexpr std::chrono::seconds keyDeadline{60};

    /// Presses `keys` (xdotool's key names) one after another.
    static void press(const QStringList &keys)
    {
        for (const QString &key : keys) {
            const int before = handled();
            xdotoolServingEvents({QStringLiteral("key"), key});
            ASSERT_TRUE(waitFor([&] { return handled() > before; }, keyDeadline)) << key.toStdString();
        }
    }
    static void type(const QString &text)
    {
        xdotoolServingEvents({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
    }
    /// Presses Tab until the focused control is named `name`; false after a whole round of the window.
    static bool tabTo(const QString &name)
    {
        for (int presses = 0; presses < 100; ++presses) {
            if (focusName() == name)
                return true;
            press({QStringLiteral("Tab")});
        }
        return false;
    }
    /// The focused control's name, as assistive technologies read it.
    static QString focusName()
    {
        QWidget *focus = QApplication::focusWidget();
        return focus ? QAccessible::queryAccessibleInterface(focus)->text(QAccessible::Name) : QString();
    }
    /// What a screen reader reads as focused: the focused control, or the item inside it that holds the focus.
    static QString focusedItemName()
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            return QString();
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(focus);
        while (QAccessibleInterface *inner = item->focusChild()) {
            if (inner == item)
                break;
            item = inner;
        }
        return item->text(QAccessible::Name);
    }
    /// Whether `control` shows whole (or fills the view) inside every scroll area around it.
    static bool scrolledIntoView(const QWidget *control)
    {
        for (const QWidget *inside = control->parentWidget(); inside; inside = inside->parentWidget()) {
            const auto *area = qobject_cast<const QScrollArea *>(inside);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(control))
                continue;
            const QRect shown = area->viewport()->rect();
            const QRect at(control->mapTo(area->viewport(), QPoint()), control->size());
            if (!shown.contains(at) && !(at.height() > shown.height() && at.intersects(shown)))
                return false;
        }
        return true;
    }

private:
    static int handled() { return counter().count; }
    struct Counter : QObject {
        Counter() { qApp->installEventFilter(this); }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyRelease && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
                ++count;
            return false;
        }
        int count = 0;
    };
    static Counter &counter()
    {
        static Counter counter;
        return counter;
    }
};
