#include "support/waitfor.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

TEST(X11Harness, XdotoolTypesIntoAFocusedQtField)
{
    QLineEdit field;
    field.setWindowTitle(QStringLiteral("harness-target"));
    field.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&field, 20000));

    QProcess::execute(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name", "harness-target",
                                                  "windowactivate", "--sync"});
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {"type", "--delay", "20", "hello"});
    waitFor([&] { return field.text() == QLatin1String("hello"); });
    xdotool.waitForFinished(5000);
    EXPECT_EQ(field.text(), QStringLiteral("hello"));
}
