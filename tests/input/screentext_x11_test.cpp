/*
 * Reads text from a real X11 screen, with the overlay for selecting a region, Tesseract, and
 * xdotool as the user's hand. The read runs on a worker thread, while the test's thread keeps the
 * event loop going so that the overlay can paint and take input. Each test waits for the overlay,
 * sends mouse or key input, and then takes the outcome from the future. At the end the overlay
 * must be gone, whether the read succeeded or was cancelled.
 */
#include "input/screentext.h"
#include "model/language.h"
#include "platform/linux/overlayregiongrab.h"
#include "platform/linux/tesseractrecognizer.h"

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <future>

#include <X11/Xlib.h>

using input::ScreenText::Outcome;

namespace {

// An upper limit for each wait, not a delay: the waits return as soon as their condition holds.
constexpr int deadlineMs = 60000;
const QString english = QStringLiteral("The quick brown fox jumps over the lazy dog");
const QString vietnamese = QStringLiteral("Tiếng Việt có dấu: Đường phố Hà Nội rất đẹp");

/// A plain window showing the two lines, black on white.
class TwoLines : public QWidget {
public:
    // Colours, font and size are set here so that what the engine sees does not depend on the
    // desktop's theme.
    TwoLines()
    {
        setWindowTitle(QStringLiteral("ocr-target"));
        QPalette colours = palette();
        colours.setColor(QPalette::Window, Qt::white);
        colours.setColor(QPalette::WindowText, Qt::black);
        setPalette(colours);
        setAutoFillBackground(true);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(16);
        setFont(font);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 24, 24, 24);
        layout->addWidget(new QLabel(english));
        layout->addWidget(new QLabel(vietnamese));
        move(100, 120);
    }
};

class ScreenTextX11 : public ::testing::Test {
protected:
    void SetUp() override { Language::setResolved(Language::english); }

    // A future from std::async blocks in its destructor until its thread ends, so a read still
    // waiting for a selection would hang the test. After get(), or if no read was started, the
    // future is not valid and the loop is skipped.
    void TearDown() override
    {
        // Whatever happened, the selection must not be left waiting for the user.
        while (m_read.valid() && !readEnded()) {
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
            QTest::qWait(200);
        }
    }

    /// Starts the read on a thread of its own, as the pipeline would, and waits for the overlay.
    void startRead()
    {
        // The modifier check reports nothing held, so the read goes straight to the selection.
        m_read = std::async(std::launch::async, [this] {
            return input::ScreenText::selectRegionAndRecognize(m_grab, m_recognizer,
                                                                [] { return std::optional<QString>(); });
        });
        ASSERT_TRUE(QTest::qWaitFor([] { return overlay() != nullptr; }, deadlineMs));
    }

    /// Waits for the read to end while the GUI thread keeps serving the overlay.
    Outcome finish()
    {
        // On a timeout the future stays valid, and TearDown then ends the read with Escape.
        if (!QTest::qWaitFor([this] { return readEnded(); }, deadlineMs))
            return {Outcome::failed, QStringLiteral("the read did not end")};
        return m_read.get();
    }

    // Needs a valid future, so it must not be called before startRead() or after get(). The zero
    // wait only asks for the state and does not block.
    bool readEnded() const { return m_read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }

    // Finds the overlay by its window title. Being visible is not enough: the window must also be
    // exposed, which means it is really on the screen, before input is sent to it.
    static QWidget *overlay()
    {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            if (window->windowTitle() == QLatin1String("Tavrenix OCR") && window->isVisible() && window->windowHandle()
                && window->windowHandle()->isExposed())
                return window;
        }
        return nullptr;
    }

    // The future is declared last and so destroyed first. Its destructor waits for the thread,
    // which uses the grab and the recognizer, so these two must outlive it.
    platform::OverlayRegionGrab m_grab;
    platform::TesseractRecognizer m_recognizer;
    std::future<Outcome> m_read;
};

QString number(int value)
{
    return QString::number(value);
}

} // namespace

TEST_F(ScreenTextX11, ReadsTheDraggedRegion)
{
    TwoLines target;
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target, deadlineMs));
    // Drags from 6 pixels inside the window's edges. The layout's margins are 24 pixels, so both
    // lines lie well within the region.
    const QRect area = target.geometry().adjusted(6, 6, -6, -6);

    startRead();
    // A drag in steps, as a hand makes it.
    QProcess drag;
    // Started without waiting, so that this thread can serve the overlay in finish() while the
    // pointer is still moving.
    drag.start(QStringLiteral("xdotool"),
               {"mousemove", number(area.left()), number(area.top()), "mousedown", "1",
                "mousemove", number(area.center().x()), number(area.center().y()),
                "mousemove", number(area.right()), number(area.bottom()), "mouseup", "1"});
    const Outcome outcome = finish();
    drag.waitForFinished(deadlineMs);

    EXPECT_EQ(outcome.kind, Outcome::text) << outcome.value.toStdString();
    EXPECT_EQ(outcome.value, english + QLatin1Char('\n') + vietnamese);
    EXPECT_TRUE(QTest::qWaitFor([] { return overlay() == nullptr; }, deadlineMs));
}

TEST_F(ScreenTextX11, EscapeDuringTheDragCancels)
{
    startRead();
    // The button stays down, so Escape arrives in the middle of a drag.
    QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "200", "200", "mousedown", "1", "mousemove", "400", "300"});
    // The overlay takes the keyboard a moment after it shows: press Escape until the read ends.
    const bool ended = QTest::qWaitFor(
        [&] {
            if (readEnded())
                return true;
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
            QTest::qWait(100);
            return false;
        },
        deadlineMs);
    // Released before the assertion, which would leave the test at once and keep the button
    // pressed for the tests that follow.
    QProcess::execute(QStringLiteral("xdotool"), {"mouseup", "1"});

    ASSERT_TRUE(ended);
    const Outcome outcome = m_read.get();
    EXPECT_EQ(outcome.kind, Outcome::cancelled) << outcome.value.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return overlay() == nullptr; }, deadlineMs));
}

TEST_F(ScreenTextX11, RightClickCancels)
{
    startRead();
    // Button 3 is the right one.
    QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "300", "300", "click", "3"});
    const Outcome outcome = finish();
    EXPECT_EQ(outcome.kind, Outcome::cancelled) << outcome.value.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return overlay() == nullptr; }, deadlineMs));
}

// Another program holds the keyboard, so Escape cannot reach the overlay: a click without a drag cancels.
TEST_F(ScreenTextX11, ClickWithoutDragCancelsWhenTheKeyboardIsHeldElsewhere)
{
    Display *other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    // Closing the connection also ends its keyboard grab, on each way out of the test.
    const auto close = qScopeGuard([&] { XCloseDisplay(other); });
    // An X server lets one client at a time grab the keyboard, so while this grab lasts the
    // overlay cannot get it.
    ASSERT_EQ(XGrabKeyboard(other, DefaultRootWindow(other), False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(other, False);
    startRead();
    // Until the overlay gives up on the keyboard, a click only starts the selection over.
    const bool ended = QTest::qWaitFor(
        [&] {
            if (readEnded())
                return true;
            // Clicks are repeated because one that comes too early does not end the read.
            QProcess::execute(QStringLiteral("xdotool"), {"mousemove", "300", "300", "click", "1"});
            QTest::qWait(200);
            return false;
        },
        deadlineMs);
    ASSERT_TRUE(ended);
    EXPECT_EQ(m_read.get().kind, Outcome::cancelled);
    EXPECT_TRUE(QTest::qWaitFor([] { return overlay() == nullptr; }, deadlineMs));
}
