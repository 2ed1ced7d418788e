#include "design/controlaccessibility.h"
#include "design/keyboardfocus.h"
#include "model/language.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

/// Every test starts in English, whatever the machine's language and whatever the test before it chose; a
/// test that speaks Vietnamese picks it itself. Texts a test builds before it starts (at program start) are
/// in no chosen language yet, so tests build them in their bodies.
class EnglishAtEveryStart : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { Language::setResolved(Language::english); }
};

} // namespace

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
    ::testing::UnitTest::GetInstance()->listeners().Append(new EnglishAtEveryStart);
    return RUN_ALL_TESTS();
}
