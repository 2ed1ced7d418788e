// What the design system gives every window for screen readers and the keyboard: fields that keep text written
// through the accessibility interface, combo boxes named by their label, windows and popovers where a screen
// reader finds them, a focus ring, and Return, the arrows and Escape where a keyboard user expects them.
#include "design/buttons.h"
#include "design/containers.h"
#include "design/controlaccessibility.h"
#include "design/controls.h"
#include "design/keyboardfocus.h"
#include "design/popover.h"
#include "support/waitfor.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleEditableTextInterface>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace design;

namespace {

QAccessibleInterface *accessible(QObject *object)
{
    return QAccessible::queryAccessibleInterface(object);
}

/// The objects the application's accessible root lists as its windows.
QObjectList applicationWindows()
{
    QObjectList windows;
    QAccessibleInterface *root = accessible(qApp);
    for (int i = 0; i < root->childCount(); ++i)
        windows.append(root->child(i)->object());
    return windows;
}

/// A shown, active window holding `widgets` in a column.
std::unique_ptr<QWidget> windowWith(const QList<QWidget *> &widgets)
{
    auto window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(window.get());
    for (QWidget *widget : widgets)
        column->addWidget(widget);
    window->show();
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
}

TEST(KeyboardAccessTest, TextWrittenThroughTheAccessibilityInterfaceReachesTheOwnerAsAnEdit)
{
    struct Case {
        const char *name;
        std::function<void(QAccessibleInterface *)> write;
        QString expected;
    };
    const QList<Case> cases{
        {"replace", [](QAccessibleInterface *f) { f->editableTextInterface()->replaceText(0, 3, "new"); }, "new text"},
        {"insert", [](QAccessibleInterface *f) { f->editableTextInterface()->insertText(8, "s"); }, "old texts"},
        {"delete", [](QAccessibleInterface *f) { f->editableTextInterface()->deleteText(0, 4); }, "text"},
        {"set value", [](QAccessibleInterface *f) { f->setText(QAccessible::Value, "other"); }, "other"},
    };
    for (const Case &c : cases) {
        PlainTextField field(QStringLiteral("Name"));
        field.setText(QStringLiteral("old text"));
        QSignalSpy edits(&field, &QLineEdit::textEdited);
        QAccessibleInterface *iface = accessible(&field);
        ASSERT_NE(iface->editableTextInterface(), nullptr) << c.name;
        EXPECT_EQ(iface->role(), QAccessible::EditableText) << c.name;
        c.write(iface);
        EXPECT_EQ(field.text(), c.expected) << c.name;
        ASSERT_EQ(edits.size(), 1) << c.name;
        EXPECT_EQ(edits.first().first().toString(), c.expected) << c.name;
    }

    // The program setting the text is not an edit, and a write that changes nothing tells nobody.
    PlainTextField field(QStringLiteral("Name"));
    QSignalSpy edits(&field, &QLineEdit::textEdited);
    field.setText(QStringLiteral("shown"));
    accessible(&field)->editableTextInterface()->replaceText(0, 5, QStringLiteral("shown"));
    EXPECT_TRUE(edits.isEmpty());
}

TEST(KeyboardAccessTest, ComboBoxesAreNamedByTheirLabelAndReadWithTheirValue)
{
    QComboBox labelled;
    labelled.addItems({QStringLiteral("Anthropic Messages API"), QStringLiteral("OpenAI-compatible")});
    labelled.setCurrentIndex(1);
    labelled.setAccessibleName(QStringLiteral("Kind"));
    QComboBox unlabelled;
    unlabelled.addItem(QStringLiteral("Only item"));
    EXPECT_EQ(accessible(&labelled)->role(), QAccessible::ComboBox);
    EXPECT_EQ(accessible(&labelled)->text(QAccessible::Name), QStringLiteral("Kind"));
    EXPECT_EQ(accessible(&labelled)->text(QAccessible::Value), QStringLiteral("OpenAI-compatible"));
    EXPECT_EQ(accessible(&unlabelled)->text(QAccessible::Name), QStringLiteral("Only item"));
    EXPECT_EQ(accessible(&labelled)->child(0)->object(), static_cast<QObject *>(labelled.view())) << "its list is reachable";

    // A closed list is not shown, at the corner of the screen or anywhere else; an open one is.
    auto *shown = new QComboBox;
    shown->addItems({QStringLiteral("One"), QStringLiteral("Two")});
    auto window = windowWith({shown});
    QAccessibleInterface *list = accessible(shown)->child(0);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->state().invisible);
    shown->showPopup();
    ASSERT_TRUE(waitFor([&] { return shown->view()->isVisible(); }));
    EXPECT_FALSE(list->state().invisible);
    shown->hidePopup();
    ASSERT_TRUE(waitFor([&] { return !shown->view()->isVisible(); }));
    EXPECT_TRUE(list->state().invisible);
}

TEST(KeyboardAccessTest, WindowsAreFramesAndOpenPopoversAndMenusAreAmongTheApplicationsWindows)
{
    auto *anchor = new GhostButton(QStringLiteral("Test"));
    auto *after = new PlainTextField(QStringLiteral("After"));
    auto window = windowWith({anchor, after});
    EXPECT_EQ(accessible(window.get())->role(), QAccessible::Window);
    EXPECT_TRUE(applicationWindows().contains(window.get()));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *sample = new PlainTextField(QStringLiteral("Sample"));
    column->addWidget(new QLabel(QStringLiteral("Sample text")));
    column->addWidget(sample);
    QPointer<Popover> popover = Popover::open(anchor, content);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    EXPECT_TRUE(applicationWindows().contains(popover.data()));
    EXPECT_EQ(accessible(popover)->role(), QAccessible::Window);
    EXPECT_EQ(accessible(popover)->text(QAccessible::Name), QStringLiteral("Test")) << "named after its button";
    EXPECT_EQ(accessible(popover)->parent(), accessible(qApp));
    EXPECT_TRUE(waitFor([&] { return sample->hasFocus(); })) << "the keyboard goes on in the popover";

    // Escape closes it, and the keyboard goes back to where it was.
    QTest::keyClick(sample, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return popover.isNull(); }));
    EXPECT_FALSE(applicationWindows().contains(popover.data()));

    QMenu menu;
    menu.addAction(QStringLiteral("Settings…"));
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    EXPECT_TRUE(applicationWindows().contains(&menu));
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !menu.isVisible(); }));
    EXPECT_FALSE(applicationWindows().contains(&menu)) << "a closed menu is no window";
}

TEST(KeyboardAccessTest, TabShowsTheRingAndReturnOrSpacePressTheFocusedControl)
{
    auto *first = new GhostButton(QStringLiteral("First"));
    auto *second = new GhostButton(QStringLiteral("Second"));
    auto *segmented = new Segmented({{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}, {3, QStringLiteral("Three")}}, 1);
    auto window = windowWith({first, second, segmented});
    QSignalSpy firstClicks(first, &QAbstractButton::clicked);
    QSignalSpy secondClicks(second, &QAbstractButton::clicked);
    QSignalSpy chosen(segmented, &Segmented::activated);

    // A click gives focus without a ring; Tab moves it with the ring around the focused control.
    QTest::mouseClick(first, Qt::LeftButton);
    ASSERT_TRUE(first->hasFocus());
    EXPECT_EQ(focusRing(), nullptr);
    firstClicks.clear();
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(second->hasFocus());
    ASSERT_NE(focusRing(), nullptr);
    EXPECT_TRUE(focusRing()->geometry().contains(second->geometry()));

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        secondClicks.clear();
        QTest::keyClick(second, key);
        EXPECT_TRUE(waitFor([&] { return secondClicks.size() == 1; })) << key;
    }
    EXPECT_TRUE(firstClicks.isEmpty());

    // The segments: Tab reaches the control, the arrows choose beside the chosen one, within the ends.
    QTest::keyClick(second, Qt::Key_Tab);
    ASSERT_TRUE(segmented->hasFocus());
    EXPECT_TRUE(focusRing()->geometry().contains(segmented->geometry()));
    const QList<QPair<Qt::Key, int>> steps{{Qt::Key_Right, 2}, {Qt::Key_Right, 3}, {Qt::Key_Right, 3},
                                            {Qt::Key_Left, 2}, {Qt::Key_Left, 1}, {Qt::Key_Left, 1}};
    for (const auto &[key, value] : steps) {
        QTest::keyClick(segmented, key);
        EXPECT_EQ(segmented->selection(), QVariant(value));
        EXPECT_EQ(chosen.takeFirst().first(), QVariant(value));
    }

    QTest::mouseClick(first, Qt::LeftButton);
    EXPECT_EQ(focusRing(), nullptr) << "the mouse takes the ring away";
}

// A screen reader follows the focus: the segment an arrow chooses, and the chosen one when Tab reaches the control,
// holds it, not the row of segments around them. (The focus events themselves go out through the desktop's
// accessibility bus, which the X11 walk of the application checks.)
TEST(KeyboardAccessTest, TheChosenSegmentHoldsTheFocusAScreenReaderFollows)
{
    auto *before = new GhostButton(QStringLiteral("Before"));
    auto *segmented = new Segmented({{1, QStringLiteral("One")}, {2, QStringLiteral("Two")}, {3, QStringLiteral("Three")}}, 1);
    segmented->setAccessibleName(QStringLiteral("Count"));
    auto window = windowWith({before, segmented});
    QAccessibleInterface *group = accessible(segmented);

    before->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(segmented->hasFocus());
    const QList<QPair<Qt::Key, QString>> steps{{Qt::Key_Tab, QStringLiteral("One")}, {Qt::Key_Right, QStringLiteral("Two")},
                                                {Qt::Key_Right, QStringLiteral("Three")}, {Qt::Key_Left, QStringLiteral("Two")}};
    for (const auto &[key, name] : steps) {
        if (key != Qt::Key_Tab)
            QTest::keyClick(segmented, key);
        EXPECT_FALSE(group->state().focused) << "the group leaves the focus to its chosen segment";
        QAccessibleInterface *chosen = group->focusChild();
        ASSERT_NE(chosen, nullptr);
        EXPECT_TRUE(chosen->state().focused);
        EXPECT_EQ(chosen->text(QAccessible::Name), name);
    }
}

TEST(KeyboardAccessTest, Screenshots)
{
    QDir().mkpath(QStringLiteral(TVX_SCREENSHOTS));
    for (const bool dark : {false, true}) {
        QApplication::setPalette(Palette::qtPalette(dark));
        auto *name = new PlainTextField(QStringLiteral("Name"));
        auto *save = new PillButton(QStringLiteral("Save"));
        auto *segmented = new Segmented({{1, QStringLiteral("Low")}, {2, QStringLiteral("High")}}, 1);
        auto window = windowWith({name, segmented, save});
        window->setAutoFillBackground(true);
        window->resize(320, 160);
        name->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(name, Qt::Key_Tab);
        ASSERT_TRUE(segmented->hasFocus());
        QTest::qWait(50);
        const QString file = QStringLiteral(TVX_SCREENSHOTS "/focus-ring-%1.png").arg(dark ? "dark" : "light");
        EXPECT_TRUE(window->grab().save(file));
    }
    QApplication::setPalette(Palette::qtPalette(false));
}

} // namespace

// A popover stays inside its anchor's window where it fits there: below the anchor when there is room, else
// above it, never over the window's own buttons under the anchor.
TEST(PopoverPlacementTest, OpensBelowItsAnchorOrAboveItWhenOnlyThereItStaysInTheWindow)
{
    struct Case {
        const char *name;
        int anchorTop;
        bool above;
    };
    const Case cases[] = {{"room below", 10, false}, {"near the window's foot", 330, true}};
    for (const Case &c : cases) {
        QWidget window;
        window.setGeometry(100, 100, 400, 400);
        auto *anchor = new QPushButton(QStringLiteral("Test"), &window);
        anchor->setGeometry(150, c.anchorTop, 100, 30);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        auto *content = new QWidget;
        content->setFixedSize(200, 200);
        QPointer<Popover> popover = Popover::open(anchor, content);
        const QRect placed = popover->frameGeometry();
        const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
        EXPECT_TRUE(window.frameGeometry().contains(placed)) << c.name;
        EXPECT_EQ(placed.bottom() < button.top(), c.above) << c.name;
        EXPECT_EQ(placed.top() > button.bottom(), !c.above) << c.name;
        popover->close();
    }
}
