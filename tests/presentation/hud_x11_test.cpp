#include "presentation/hud.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

using namespace presentation;

namespace {

/// The application the user works in: a window with a text field, under the HUD's corner.
class WorkWindow : public QWidget {
public:
    WorkWindow()
    {
        setWindowTitle(QStringLiteral("hud-work-window"));
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(field);
        setGeometry(screen()->availableGeometry().adjusted(40, 40, -40, -40));
    }
    QLineEdit *field = new QLineEdit(this);
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// Clicks as a hand does, arriving from beside the point: the server finds the window under a resting pointer
// again only when something moves or maps, so a shape changed under it would still catch the click.
void clickAt(const QPoint &global)
{
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(global.x() - 5), QString::number(global.y()),
                       QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

enum class Click { unsettled, passes, taken };

// What a click at `global` meets at the window: it passes when the window is on screen over that point and the
// input shape of neither it nor its top-level window (the frame a window manager put around it, which copies
// the window's shape in its own time) takes the point, and is taken when both take it. A window still being
// framed (not yet mapped, or not yet where it will be) is unsettled, whatever the toolkit's idea of its
// exposure, which may still be that of its last appearance.
Click clickMeets(WId window, const QPoint &global)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return Click::unsettled;
    const Window root = DefaultRootWindow(display);
    const auto onScreenRect = [&](Window w) {
        XWindowAttributes attributes;
        int x = 0, y = 0;
        Window child = None;
        if (!XGetWindowAttributes(display, w, &attributes) || attributes.map_state != IsViewable
            || !XTranslateCoordinates(display, w, root, 0, 0, &x, &y, &child))
            return QRect();
        return QRect(x, y, attributes.width, attributes.height);
    };
    const auto inputShapeTakes = [&](Window w) {
        const QPoint origin = onScreenRect(w).topLeft();
        int count = 0, ordering = 0;
        XRectangle *rectangles = XShapeGetRectangles(display, w, ShapeInput, &count, &ordering);
        bool taken = false;
        for (int i = 0; i < count; ++i)
            taken = taken || QRect(origin.x() + rectangles[i].x, origin.y() + rectangles[i].y, rectangles[i].width,
                                   rectangles[i].height).contains(global);
        if (rectangles)
            XFree(rectangles);
        return taken;
    };
    const Window client = Window(window);
    Window top = client;
    for (;;) {
        Window parent = None, *children = nullptr;
        Window unusedRoot = None;
        unsigned count = 0;
        if (!XQueryTree(display, top, &unusedRoot, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        top = parent;
    }
    Click meets = Click::unsettled;
    if (onScreenRect(client).contains(global)) {
        const bool clientTakes = inputShapeTakes(client), topTakes = inputShapeTakes(top);
        if (!clientTakes && !topTakes)
            meets = Click::passes;
        else if (clientTakes && topTakes)
            meets = Click::taken;
    }
    XCloseDisplay(display);
    return meets;
}

// Needs a window manager: focus and stacking are its business.
TEST(HUDOnX11, NeverTakesFocusAndLetsClicksThroughUnlessItHasAnAction)
{
    WorkWindow work;
    work.show();
    work.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &work && work.field->hasFocus(); }));

    HUD hud;
    HUDModel model;
    model.title = QStringLiteral("Reading the selection");
    hud.show(model);
    QWindow *panel = hud.panel()->windowHandle();
    ASSERT_TRUE(waitFor([&] { return panel->isExposed(); }));
    const QPoint card = hud.panel()->geometry().center();
    ASSERT_TRUE(work.geometry().contains(card));
    EXPECT_EQ(QApplication::activeWindow(), &work);
    EXPECT_TRUE(work.field->hasFocus());

    ASSERT_TRUE(waitFor([&] { return clickMeets(panel->winId(), card) == Click::passes; }));
    clickAt(card);
    EXPECT_TRUE(waitFor([&] { return work.presses == 1; })) << "the click went through to the window beneath";

    int runs = 0;
    model.action = HUDModel::Action{QStringLiteral("Open"), [&] { ++runs; }};
    hud.show(model);
    ASSERT_TRUE(waitFor([&] { return clickMeets(panel->winId(), card) == Click::taken; }));
    clickAt(card);
    EXPECT_TRUE(waitFor([&] { return runs == 1; }));
    EXPECT_EQ(work.presses, 1);
    EXPECT_TRUE(waitFor([&] { return !hud.panel()->isVisible(); }));
    EXPECT_EQ(QApplication::activeWindow(), &work);

    model.action.reset();
    hud.show(model);
    ASSERT_TRUE(waitFor([&] { return clickMeets(panel->winId(), card) == Click::passes; }));
    clickAt(card);
    EXPECT_TRUE(waitFor([&] { return work.presses == 2; })) << "a later appearance lets clicks through as well";
}

} // namespace
