#pragma once

#include <QAccessible>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

/// A control's name as assistive technologies read it.
inline QString accessibleNameOf(QWidget *control)
{
    return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
}

/// One round of `window`'s Tab stops, pressing `key` from the focused control until the focus comes back to it;
/// empty when it never does (the keyboard is caught somewhere).
inline QList<QWidget *> tabRound(QWidget *window, Qt::Key key = Qt::Key_Tab)
{
    QList<QWidget *> round;
    QWidget *start = QApplication::focusWidget();
    for (int presses = 0; presses < 100; ++presses) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, key);
        QWidget *focus = QApplication::focusWidget();
        if (focus == start)
            return round;
        round.append(focus);
    }
    return {};
}

/// The stops of a round by name and class, for messages and comparisons.
inline QString describe(const QList<QWidget *> &round)
{
    QStringList names;
    for (QWidget *stop : round)
        names.append(stop ? accessibleNameOf(stop) + QLatin1Char('(') + QLatin1String(stop->metaObject()->className()) + QLatin1Char(')')
                          : QStringLiteral("nothing"));
    return names.join(QStringLiteral(", "));
}
