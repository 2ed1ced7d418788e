#include "design/controlaccessibility.h"
#include "design/keyboardfocus.h"

#include <QApplication>

#include <gtest/gtest.h>

// Widget tests run offscreen; the Xvfb wrapper sets QT_QPA_PLATFORM=xcb for the X11 suites.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // As the application does, before any window exists.
    design::installAccessibility();
    design::installKeyboardFocus();
    return RUN_ALL_TESTS();
}
