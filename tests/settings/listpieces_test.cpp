/*
 * Checks the pieces of a settings list on one sample page: a sidebar of rows and tools beside an
 * empty detail. listAndDetail builds the page and hands back its rows, which the tests then click,
 * select and read both directly and through the accessibility interface. The last test saves the
 * page as pictures in light and dark.
 */
#include "design/appearancecontroller.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/motion.h"
#include "model/language.h"
#include "platform/fake/fakedesktopappearance.h"
#include "settings/listpieces.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QDir>
#include <QHBoxLayout>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>

namespace {

class ListPiecesTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
    }
    void TearDown() override
    {
        // The screenshot test ends on the dark look, so light is applied again for what follows.
        m_appearance.apply(Appearance::light);
        TempHomeTest::TearDown();
    }

    platform::FakeDesktopAppearance m_desktop;
    // The controller is built on m_desktop, so it has to be declared after it; members are created
    // in order and destroyed in reverse.
    design::AppearanceController m_appearance{m_desktop};
};

/// A sidebar of three rows, the second selected, with two tools, beside an empty detail.
std::unique_ptr<QWidget> listAndDetail(QList<settings::RowShell *> &rows)
{
    auto page = std::make_unique<QWidget>();
    auto *layout = new QHBoxLayout(page.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *sidebar = new settings::Sidebar(page.get());
    for (const QString &name : {QStringLiteral("Fix spelling"), QStringLiteral("Translate"), QStringLiteral("Formal")}) {
        auto *row = new settings::RowShell(new design::TextLabel(name, design::Palette::ink, design::uiFont(13)), name);
        sidebar->addRow(row);
        // Appends without clearing, so callers pass an empty list: only then is rows[1] below this
        // page's second row. The tests keep the page alive while they use the rows.
        rows.append(row);
    }
    rows[1]->setSelected(true);
    sidebar->addTool(new settings::MiniButton(QStringLiteral("Add"), QStringLiteral("plus")));
    sidebar->addToolSpace();
    sidebar->addTool(new settings::MiniButton(QStringLiteral("Remove"), QStringLiteral("minus")));
    layout->addWidget(sidebar);
    layout->addWidget(new settings::Blank(QStringLiteral("text.append"), QStringLiteral("Choose a preset")), 1);
    page->resize(640, 360);
    return page;
}

TEST_F(ListPiecesTest, RowsAreNamedButtonsThatReportClicksAnywhereOnThem)
{
    QList<settings::RowShell *> rows;
    auto page = listAndDetail(rows);
    page->show();
    EXPECT_EQ(rows[0]->accessibleName(), QStringLiteral("Fix spelling"));
    EXPECT_TRUE(rows[1]->isSelected());
    QSignalSpy clicked(rows[2], &QAbstractButton::clicked);
    QTest::mouseClick(rows[2], Qt::LeftButton, {}, rows[2]->content()->geometry().center());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(page->findChildren<settings::MiniButton *>().first()->accessibleName(), QStringLiteral("Add"));
}

TEST_F(ListPiecesTest, AssistiveTechnologiesReadRowsAsListItemsWithTheSelectedOneSelected)
{
    QList<settings::RowShell *> rows;
    auto page = listAndDetail(rows);
    page->show();
    // Asks Qt's accessibility interface of each row rather than the row itself, so it shows what a
    // screen reader is told.
    const auto selection = [&] {
        QList<bool> selected;
        for (settings::RowShell *row : rows) {
            QAccessibleInterface *item = QAccessible::queryAccessibleInterface(row);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_TRUE(item->state().selectable);
            selected.append(item->state().selected);
        }
        return selected;
    };
    EXPECT_EQ(selection(), (QList<bool>{false, true, false}));
    // The test moves the selection itself, clearing one row and setting the other, and the
    // accessible state must follow both.
    rows[1]->setSelected(false);
    rows[2]->setSelected(true);
    EXPECT_EQ(selection(), (QList<bool>{false, false, true}));

    QSignalSpy clicked(rows[0], &QAbstractButton::clicked);
    // A press through the accessibility interface must end in the same clicked signal as the
    // mouse.
    QAccessible::queryAccessibleInterface(rows[0])->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ListPiecesTest, Screenshots)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    for (const Appearance::Value look : {Appearance::light, Appearance::dark}) {
        m_appearance.apply(look);
        QList<settings::RowShell *> rows;
        auto page = listAndDetail(rows);
        page->show();
        // Waits for animations to end, so the picture shows the final state.
        ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
        const QString name = look == Appearance::dark ? QStringLiteral("list-dark.png") : QStringLiteral("list-light.png");
        EXPECT_TRUE(page->grab().save(folder.filePath(name)));
    }
}

} // namespace
