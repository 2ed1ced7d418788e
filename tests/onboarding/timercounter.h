#pragma once

#include <QEvent>
#include <QObject>

/// Counts the timer events of the whole process while installed on the application: the periodic wake-ups
/// an animation must not leave behind.
class TimerCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        return false;
    }
};
