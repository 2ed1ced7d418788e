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

// Whether a click at `global` passes the window: the input shape of its top-level window (the frame a window
// manager put around it, which copies the window's shape in its own time) leaves that point out.
bool clicksPassAt(WId window, const QPoint &global)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Window top = Window(window);
    for (;;) {
        Window root = None, parent = None, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, top, &root, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        if (parent == root || parent == None)
            break;
        top = parent;
    }
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, top, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    int count = 0, ordering = 0;
    XRectangle *rectangles = XShapeGetRectangles(display, top, ShapeInput, &count, &ordering);
    bool taken = false;
    for (int i = 0; i < count; ++i)
        taken = taken || QRect(x + rectangles[i].x, y + rectangles[i].y, rectangles[i].width, rectangles[i].height).contains(global);
    if (rectangles)
        XFree(rectangles);
    XCloseDisplay(display);
    return !taken;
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

    ASSERT_TRUE(waitFor([&] { return clicksPassAt(panel->winId(), card); }));
    clickAt(card);
    EXPECT_TRUE(waitFor([&] { return work.presses == 1; })) << "the click went through to the window beneath";

    int runs = 0;
    model.action = HUDModel::Action{QStringLiteral("Open"), [&] { ++runs; }};
    hud.show(model);
    clickAt(card);
    EXPECT_TRUE(waitFor([&] { return runs == 1; }));
    EXPECT_EQ(work.presses, 1);
    EXPECT_TRUE(waitFor([&] { return !hud.panel()->isVisible(); }));
    EXPECT_EQ(QApplication::activeWindow(), &work);

    model.action.reset();
    hud.show(model);
    ASSERT_TRUE(waitFor([&] { return panel->isExposed() && clicksPassAt(panel->winId(), card); }));
    clickAt(card);
    EXPECT_TRUE(waitFor([&] { return work.presses == 2; })) << "a later appearance lets clicks through as well";
}

} // namespace
