/*
 * Runs the card stack and the natural scrolling lookup against a live X server. Cards are pushed
 * into a Preview, and xdotool then moves the pointer and turns the wheel, so the events travel
 * through X and Qt as a user's would. xinput plants driver settings as device properties, each
 * held for the scope of an object. The server and the tools work outside the process, so the tests
 * wait for each effect before the next step. They need both tools and a server with the device
 * names used here.
 */
#include "design/motion.h"
#include "platform/linux/x11naturalscrolling.h"
#include "presentation/cardpanel.h"
#include "presentation/cardview.h"
#include "presentation/preview.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QWindow>

#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

using namespace presentation;

namespace {

// Each card gets a fresh id, so one card can be followed through the stack even if another has the
// same text.
PreviewItem card(const QString &title, const QString &text, qint64 elapsedMs)
{
    return {QUuid::createUuid(), title, QStringLiteral("provider-1"), text, elapsedMs};
}

// Shows a stack on a real X display and keeps a screenshot in the build folder for people to look at.
TEST_F(TempHomeTest, StackShowsAtTheCornerAndOnlyItsCardsAreDrawnAndTakeInput)
{
    // Declared before the stack that uses them, so they are destroyed after it.
    QtCardScreens screens;
    SteadyPreviewClock clock;
    platform::X11NaturalScrolling naturalScrolling;
    Preview stack(screens, clock, naturalScrolling, {});
    stack.push(card(QStringLiteral("Fix grammar"), QStringLiteral("The meeting is moved to Thursday at 10."), 812));
    stack.push(card(QStringLiteral("Translate to Vietnamese"),
                    QStringLiteral("Cuộc họp được dời sang thứ Năm lúc 10 giờ. Nhớ mang theo báo cáo quý."), 1234));
    stack.push(card(QStringLiteral("Summarise"),
                    QStringLiteral("A longer answer that fills the whole card and scrolls inside it. ").repeated(12),
                    2950));

    SwipePanel *panel = stack.panel();
    ASSERT_NE(panel, nullptr);
    // Exposure is reported by the server and the entrance is animated. Measuring earlier could
    // catch the panel before it is mapped or while it moves.
    ASSERT_TRUE(waitFor([&] { return panel->windowHandle()->isExposed() && design::Motion::isSettled(); }));

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = panel->geometry();
    // QRect::right() is one less than the true edge, hence the + 1 on both sides. If the available
    // area ends at 1280, the frame ends at 1280 - 24 + 90 = 1346, so the panel reaches 66 pixels
    // past it.
    EXPECT_EQ(frame.right() + 1, available.right() + 1 - 24 + 90);
    EXPECT_EQ(frame.bottom() + 1, available.bottom() + 1 - 24);
    EXPECT_EQ(frame.height(), stackHeight(stack.state().items()));

    const QList<PreviewCard *> cards = stack.list()->cards();
    ASSERT_EQ(cards.size(), 3);
    // The mask limits both drawing and input. Points outside it belong to whatever window lies
    // below, so each card must be inside and the space beside the cards must not.
    const QRegion mask = panel->windowHandle()->mask();
    for (PreviewCard *each : cards)
        EXPECT_TRUE(mask.contains(each->geometry().center()));
    EXPECT_FALSE(mask.contains(QPoint(470, cards.front()->geometry().center().y())));

    // The newest card's text area, below its text, is drawn in the card colour.
    const QPoint inside = cards.front()->mapToGlobal(QPoint(PreviewCard::width / 2, cards.front()->height() - 6));
    QImage shot;
    // What is on screen can lag behind the painting, so the grab is repeated until the pixel turns
    // white. The last grab is the one saved.
    ASSERT_TRUE(waitFor([&] {
        shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return shot.pixelColor(inside).rgb() == QColor(0xFFFFFF).rgb();
    }));
    QDir().mkpath(QStringLiteral(TVX_SCREENSHOTS));
    // Adds 40 pixels of surroundings on the left and above, then clips to the picture because the
    // frame can reach past the screen.
    shot.copy(frame.adjusted(-40, -40, 0, 0).intersected(shot.rect()))
        .save(QDir(QStringLiteral(TVX_SCREENSHOTS)).filePath(QStringLiteral("cards.png")));

    // A sideways wheel over the middle card, toward the outer (right) edge, flicks it away.
    const PreviewCard *middle = cards.at(1);
    // Copied before the flick, since the card widget may be gone by the time the id is looked up.
    const QUuid flicked = middle->item().id;
    const QPoint target = middle->mapToGlobal(QPoint(PreviewCard::width / 2, PreviewCard::headerHeight + 20));
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(target.x()),
                                                           QString::number(target.y())}), 0);
    // The wheel goes to whatever is under the pointer, so the pointer has to have arrived first.
    ASSERT_TRUE(waitFor([&] { return QCursor::pos() == target; }));
    // Button 7 is the wheel turned right. Four turns 30 ms apart are meant to add up to one
    // gesture.
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--repeat"),
                                                           QStringLiteral("4"), QStringLiteral("--delay"),
                                                           QStringLiteral("30"), QStringLiteral("7")}), 0);
    EXPECT_TRUE(waitFor([&] { return !stack.state().contains(flicked); }));
    EXPECT_EQ(stack.state().items().size(), 2);

    stack.dismissAll();
    // Hiding may be animated, so the panel need not be gone when dismissAll returns.
    EXPECT_TRUE(waitFor([&] { return !panel->isVisible(); }));
}

/// Runs xinput; its trimmed output, or none when it failed.
std::optional<QString> xinput(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xinput"), arguments);
    // A program that cannot start, takes over 20 seconds, crashes or exits with an error gives the
    // same empty result. If it is still running, the QProcess destructor kills it.
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

/// The XInput id of the test server's device with this name, or -1.
qint64 deviceId(const QString &name)
{
    const std::optional<QString> id = xinput({QStringLiteral("list"), QStringLiteral("--id-only"), name});
    // Stays false when xinput gave no result, so a failed call and output that is not a number
    // both end as -1.
    bool ok = false;
    const qint64 value = id ? id->toLongLong(&ok) : -1;
    return ok ? value : -1;
}

/// A driver property set on one of the test server's pointers while it lives (the server has no input drivers
/// of its own, so nothing else sets one). The property's name must be interned already.
class DriverProperty {
public:
    DriverProperty(qint64 device, const QString &name, int format, const QStringList &values)
        : m_device(QString::number(device)), m_name(name)
    {
        // With a type and a format given, xinput can create the property instead of only changing
        // one. The format is the size of each value in bits, and every value is an argument of its
        // own.
        m_set = xinput(QStringList{QStringLiteral("set-prop"), m_device, m_name, QStringLiteral("--type=int"),
                                   QStringLiteral("--format=%1").arg(format)} + values).has_value();
    }
    ~DriverProperty()
    {
        // Removes only what the constructor managed to set.
        if (m_set)
            xinput({QStringLiteral("delete-prop"), m_device, m_name});
    }
    // A copy would delete the property while the other object still counts on it.
    DriverProperty(const DriverProperty &) = delete;
    DriverProperty &operator=(const DriverProperty &) = delete;

    bool isSet() const { return m_set; }

private:
    QString m_device;
    QString m_name;
    bool m_set = false;
};

// These must match the drivers' property names exactly. The libinput one is an on/off flag; the
// other two are signed distances whose sign gives the direction.
const QString libinputNatural = QStringLiteral("libinput Natural Scrolling Enabled");
const QString evdevDistance = QStringLiteral("Evdev Scrolling Distance");
const QString synapticsDistance = QStringLiteral("Synaptics Scrolling Distance");

TEST(X11NaturalScrolling, ReadsTheDriverSettingOfTheDeviceOrElseOfAnyPointer)
{
    // Interns the property names, which xinput needs before it can create a property.
    platform::X11NaturalScrolling naturalScrolling;
    const qint64 master = deviceId(QStringLiteral("Virtual core pointer"));
    const qint64 xtest = deviceId(QStringLiteral("Virtual core XTEST pointer"));
    const qint64 mouse = deviceId(QStringLiteral("Xvfb mouse"));
    // Stops the test when a device is missing, which deviceId reports as -1. XInput 2 reserves 0
    // and 1 for all devices and all master devices, so a real id is above them.
    ASSERT_GT(master, 1);
    ASSERT_GT(xtest, 1);
    ASSERT_GT(mouse, 1);

    // Without a driver's setting nothing scrolls naturally, whatever the id, and a device that does not exist
    // is no error.
    for (const qint64 id : {qint64(0), master, xtest, mouse, qint64(250), qint64(65535), qint64(1) << 40}) {
        // The last id, 2 to the power of 40, does not fit in 32 bits; cut down to them it would
        // turn into 0.
        SCOPED_TRACE(id);
        EXPECT_FALSE(naturalScrolling.isEnabled(id));
    }

    struct Setting {
        qint64 device;
        QString name;
        int format;
        QStringList values;
    };
    // For the distances the second number is the horizontal one: 1, -1, 1 is natural, while -1, 1,
    // 1 inverts only the vertical. Other pointers are consulted only when the asked device has no
    // setting: with the mouse at 1 and XTEST at 0, asking about XTEST gives false.
    const struct {
        const char *name;
        std::vector<Setting> settings;
        qint64 asked;
        bool expected;
    } cases[] = {
        {"libinput on", {{mouse, libinputNatural, 8, {"1"}}}, mouse, true},
        {"libinput off", {{mouse, libinputNatural, 8, {"0"}}}, mouse, false},
        {"evdev, negative horizontal distance", {{mouse, evdevDistance, 32, {"1", "-1", "1"}}}, mouse, true},
        {"evdev, only the vertical inverted", {{mouse, evdevDistance, 32, {"-1", "1", "1"}}}, mouse, false},
        {"synaptics, negative horizontal distance", {{mouse, synapticsDistance, 32, {"100", "-100"}}}, mouse, true},
        {"a device without the setting follows any pointer", {{mouse, libinputNatural, 8, {"1"}}}, xtest, true},
        {"the master pointer follows any pointer", {{mouse, libinputNatural, 8, {"1"}}}, master, true},
        {"no device follows any pointer", {{mouse, libinputNatural, 8, {"1"}}}, 0, true},
        {"the device's own setting comes first",
         {{mouse, libinputNatural, 8, {"1"}}, {xtest, libinputNatural, 8, {"0"}}}, xtest, false},
        {"any pointer but none natural",
         {{mouse, libinputNatural, 8, {"0"}}, {xtest, evdevDistance, 32, {"1", "1", "1"}}}, master, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Destroyed at the end of each pass, which deletes the properties, so no case sees the
        // settings of another. Pointers are used because DriverProperty cannot be copied or moved
        // when the vector grows.
        std::vector<std::unique_ptr<DriverProperty>> properties;
        for (const Setting &setting : c.settings) {
            properties.push_back(
                std::make_unique<DriverProperty>(setting.device, setting.name, setting.format, setting.values));
            ASSERT_TRUE(properties.back()->isSet());
        }
        EXPECT_EQ(naturalScrolling.isEnabled(c.asked), c.expected);
    }
}

// A real sideways wheel event carries its device, whose own setting decides which way the fingers went.
TEST_F(TempHomeTest, FlickFollowsTheSettingOfTheDeviceThatScrolled)
{
    QtCardScreens screens;
    SteadyPreviewClock clock;
    platform::X11NaturalScrolling naturalScrolling;
    const qint64 xtest = deviceId(QStringLiteral("Virtual core XTEST pointer"));
    const qint64 mouse = deviceId(QStringLiteral("Xvfb mouse"));
    // The two pointers disagree in each case, so reading the wrong one turns the flick the other
    // way. In the first, XTEST is natural and button 6 moves the card outward; in the second it is
    // traditional and button 7 does.
    const struct {
        const char *name;
        bool xtestNatural;   // xdotool's wheel events come from the XTEST pointer
        bool mouseNatural;
        const char *button;  // 6 scrolls the view left, 7 right
    } cases[] = {
        {"natural: the view scrolls left as the fingers go right", true, false, "6"},
        {"traditional, though another pointer is natural", false, true, "7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both properties are set before the wheel turns and outlive the stack declared after
        // them, so the setting holds for the whole gesture.
        const DriverProperty xtestSetting(xtest, libinputNatural, 8, {c.xtestNatural ? "1" : "0"});
        const DriverProperty mouseSetting(mouse, libinputNatural, 8, {c.mouseNatural ? "1" : "0"});
        ASSERT_TRUE(xtestSetting.isSet() && mouseSetting.isSet());
        // A stack of its own per case, so the gestures of two cases never join.
        Preview stack(screens, clock, naturalScrolling, {});
        stack.push(card(QStringLiteral("Fix grammar"), QStringLiteral("The meeting is moved to Thursday."), 812));
        SwipePanel *panel = stack.panel();
        // The card's place on screen is read below, so the panel has to be mapped and at rest
        // first.
        ASSERT_TRUE(waitFor([&] { return panel->windowHandle()->isExposed() && design::Motion::isSettled(); }));
        const PreviewCard *only = stack.list()->cards().front();
        const QUuid flicked = only->item().id;
        const QPoint target = only->mapToGlobal(QPoint(PreviewCard::width / 2, PreviewCard::headerHeight + 20));
        const QStringList move{QStringLiteral("mousemove"), QString::number(target.x()), QString::number(target.y())};
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), move), 0);
        ASSERT_TRUE(waitFor([&] { return QCursor::pos() == target; }));
        const QStringList wheel{QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("4"),
                                QStringLiteral("--delay"), QStringLiteral("30"), QString::fromLatin1(c.button)};
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), wheel), 0);
        // The card leaves only when the direction was judged by the device that scrolled;
        // otherwise the wait runs out and the check fails.
        EXPECT_TRUE(waitFor([&] { return !stack.state().contains(flicked); }));
    }
}

} // namespace
