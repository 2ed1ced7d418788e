/*
 * Drives the provider settings: first the arithmetic of dragging a row, then the section as a user
 * would, with clicks, typed text and mouse events. A typical test puts rows in the store, opens a
 * section over the store and the navigation object, acts on it or its detail, and reads the result
 * from the store, the secrets or the widgets. Rows and presets stay edits until the store is
 * saved, while keys go to the secrets at once. Language, motion and the advanced setting outlive a
 * section, so the fixture puts them back after each test.
 */
#include "design/appearancecontroller.h"
#include "design/buttons.h"
#include "design/codeeditor.h"
#include "design/motion.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/fake/fakedesktopappearance.h"
#include "platform/fake/fakemachinecrypto.h"
#include "platform/userdefaults.h"
#include "providers/providerhttp.h"
#include "providers/secrets.h"
#include "providers/subscription.h"
#include "settings/listpieces.h"
#include "settings/providers/jsontext.h"
#include "settings/providers/keybuttons.h"
#include "settings/providers/providerdetail.h"
#include "settings/providers/providerdrag.h"
#include "settings/providers/providerssection.h"
#include "settings/settingsnav.h"
#include "settings/settingsstore.h"
#include "settings/settingswindow.h"
#include "support/settingshometest.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QTest>

#include <cmath>

using settings::ProviderDetail;
using settings::ProviderDrag;
using settings::ProvidersSection;
using settings::SettingsNav;

namespace {

// ---- drag arithmetic -------------------------------------------------------------------------------------

struct TargetCase {
    int source;
    double offset;
    std::optional<int> target;
};

TEST(ProviderDragTest, TargetIsTheTravelInWholePitchesHalvesAwayFromZeroClamped)
{
    // Rows 40 high: one pitch is 42.
    const TargetCase cases[] = {
        {0, 0, 0},      {0, 20, 0},     {0, 21, 1},  {0, 62, 1},   {0, 63, 2},  {0, 500, 3},
        {3, -20, 3},    {3, -21, 2},    {3, -63, 1}, {3, -500, 0}, {1, -20, 1}, {2, 20.9, 2},
    };
    // The travel divided by the pitch is rounded, added to source and kept within 0 to 3. From row
    // 0, 62 / 42 is 1.48 and gives 1, while 63 / 42 is 1.5 and gives 2; 500 rounds to 12 pitches
    // and is cut to 3. From row 3, -21 is half a pitch up, rounds to -1 and gives 2.
    for (const TargetCase &c : cases) {
        ProviderDrag drag;
        drag.source = c.source;
        drag.offset = c.offset;
        drag.rowHeight = 40;
        drag.count = 4;
        EXPECT_EQ(drag.target(), c.target) << "source " << c.source << " offset " << c.offset;
    }
}

TEST(ProviderDragTest, NoTargetWithoutADragOrAPitch)
{
    ProviderDrag drag;
    drag.count = 4;
    EXPECT_FALSE(drag.target());
    drag.source = 1;
    // The pitch is the row height plus 2, so this one is positive yet below one point, and it is
    // refused as well. With a height of 40 the same drag has a target again: no travel from row 1
    // gives 1.
    drag.rowHeight = -1.5; // a pitch of 0.5
    EXPECT_FALSE(drag.target());
    drag.rowHeight = 40;
    EXPECT_EQ(drag.target(), 1);
}

TEST(ProviderDragTest, RowsBetweenTheOldAndTheNewPlaceMakeRoom)
{
    ProviderDrag drag;
    drag.count = 4;
    drag.rowHeight = 40;
    drag.source = 0;
    // 90 / 42 is 2.14, so two places. The rows after the source, up to and including the target,
    // move up by one pitch; row 3 lies past the target and stays.
    drag.offset = 90; // target 2
    ASSERT_EQ(drag.target(), 2);
    EXPECT_EQ(drag.rowOffset(0), 90); // the dragged row follows the pointer
    EXPECT_EQ(drag.rowOffset(1), -42);
    EXPECT_EQ(drag.rowOffset(2), -42);
    EXPECT_EQ(drag.rowOffset(3), 0);

    drag.source = 3;
    // Upward the range is turned round: the rows from the target to the one before the source move
    // down, so 1 and 2 give way and 0 stays.
    drag.offset = -90; // target 1
    ASSERT_EQ(drag.target(), 1);
    EXPECT_EQ(drag.rowOffset(0), 0);
    EXPECT_EQ(drag.rowOffset(1), 42);
    EXPECT_EQ(drag.rowOffset(2), 42);
    EXPECT_EQ(drag.rowOffset(3), -90);

    drag.offset = -10; // stays
    EXPECT_EQ(drag.rowOffset(2), 0);
}

// ---- the tab ---------------------------------------------------------------------------------------------

class ProvidersTabTest : public SettingsHomeTest {
protected:
    void SetUp() override
    {
        SettingsHomeTest::SetUp();
        // Without motion a shift has its final value at once, so a test can read it on the next
        // line. The section gets its secrets through m_nav, so the pointer must be set before
        // open().
        design::Motion::setReduceMotion(true);
        m_nav.secrets = &m_secrets;
    }
    void TearDown() override
    {
        // The section works on the store and m_nav, so it goes first, before the shared settings
        // change and the base class tears down.
        m_section.reset();
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, false);
        Language::setResolved(Language::english);
        design::Motion::setReduceMotion(false);
        SettingsHomeTest::TearDown();
    }

    // Name, model and key account follow from the id: a gives the name A, the model m-a and the
    // account a. Tests that need another shape change the returned copy before setRows().
    static ProviderConfig row(const QString &id, bool enabled = true, ProviderKind kind = ProviderKind::openaiCompatible)
    {
        ProviderConfig r;
        r.id = id;
        r.name = id.toUpper();
        r.kind = kind;
        r.baseURL = QStringLiteral("https://example.test/v1");
        r.model = QStringLiteral("m-") + id;
        r.keychainAccount = id;
        r.enabled = enabled;
        return r;
    }
    void setRows(std::vector<ProviderConfig> rows) { store.setProviders(ProvidersConfig{std::move(rows)}); }
    QStringList ids() const
    {
        QStringList all;
        for (const ProviderConfig &r : store.providers().providers)
            all << r.id;
        return all;
    }
    std::optional<ProviderConfig> find(const QString &id) const
    {
        for (const ProviderConfig &r : store.providers().providers)
            if (r.id == id)
                return r;
        return std::nullopt;
    }
    // The new section is built before the assignment destroys the old one; references and detail
    // pointers from an earlier call are dead afterwards. Showing it matters, because isVisible()
    // is true only for a widget whose ancestors are shown too.
    ProvidersSection &open()
    {
        m_section = std::make_unique<ProvidersSection>(store, m_nav);
        m_section->resize(820, 620);
        m_section->show();
        return *m_section;
    }
    // Belongs to the current selection and is null when nothing is selected, so fetch it again
    // after the selection changes.
    ProviderDetail *detail() { return m_section->detail(); }
    /// Types into a field as the user does (textEdited fires).
    static void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // Replaces the selected text in one insertion, so control characters and line breaks go in as
    // in a paste, not as key presses.
    static void typeCode(design::CodeEditor *editor, const QString &text)
    {
        editor->textEdit()->selectAll();
        editor->textEdit()->insertPlainText(text);
    }
    /// Lets the rows rebuilt by a drop take their places, as they do before the user can press again.
    void laidOut(ProvidersSection &section)
    {
        // Rows stack from y = 0 with a gap of 2, the same 2 that a pitch adds to the height: two
        // rows 40 high sit at 0 and 42. A fatal assertion here leaves only this helper, so the
        // calling test goes on.
        ASSERT_TRUE(waitFor([&] {
            int y = 0;
            for (const QString &id : ids()) {
                const QWidget *row = section.rowOf(id);
                if (!row || !row->isVisible() || row->y() != y)
                    return false;
                y += row->height() + 2;
            }
            return true;
        }));
    }
    /// Presses on the row, moves by `travel` points and releases, as the mouse does.
    static void dragRow(QWidget *row, int travel)
    {
        const QPointF start(row->width() / 2.0, row->height() / 2.0);
        const auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, row->mapToGlobal(local), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(row, &event);
        };
        // Taken once, before the press, because a local start would shift with the row. The moves
        // go to a quarter, half, three quarters and all of the travel, and the release is at the
        // last of them, so it adds no distance.
        const QPointF globalStart = row->mapToGlobal(start);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step) {
            // Positions relative to the row, which moves under the pointer while it is dragged.
            const QPointF global = globalStart + QPointF(0, travel * step / 4.0);
            send(QEvent::MouseMove, row->mapFromGlobal(global), Qt::NoButton, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, row->mapFromGlobal(globalStart + QPointF(0, travel)), Qt::LeftButton,
             Qt::NoButton);
    }

    // The order matters: m_secrets is built from m_crypto, and m_section, which works on m_nav, is
    // declared last and so destroyed first.
    platform::FakeMachineCrypto m_crypto;
    Secrets m_secrets{m_crypto};
    SettingsNav m_nav;
    std::unique_ptr<ProvidersSection> m_section;
};

TEST_F(ProvidersTabTest, AddingFromEachTemplateAppendsASelectedRowKeyedByItsOwnId)
{
    ProvidersSection &section = open();
    EXPECT_TRUE(section.hint()->isVisible());
    EXPECT_FALSE(section.upButton()->isEnabled());
    EXPECT_FALSE(section.downButton()->isEnabled());
    EXPECT_FALSE(section.deleteButton()->isEnabled());
    ASSERT_EQ(section.addMenu()->actions().size(), int(ProviderTemplate::allCases.size()));

    int n = 0;
    for (const ProviderTemplate::Value from : ProviderTemplate::allCases) {
        // n is counted from 0 for the action and, after the increment, from 1 for the id and the
        // badge: action 0 makes provider-1 with badge 1. The added rows are all enabled, so badge
        // and row count agree.
        QAction *entry = section.addMenu()->actions()[n++];
        EXPECT_EQ(entry->text(), ProviderTemplate::label(from));
        entry->trigger();
        const QString id = QStringLiteral("provider-%1").arg(n);
        ASSERT_EQ(ids().last(), id);
        const ProviderConfig added = *find(id);
        // Name, kind, address and model come from the template. The id and the key account are the
        // row's own, so two rows from one template do not share a key.
        const ProviderConfig shape = ProviderTemplate::row(from);
        EXPECT_EQ(added.name, shape.name);
        EXPECT_EQ(added.kind, shape.kind);
        EXPECT_EQ(added.baseURL, shape.baseURL);
        EXPECT_EQ(added.model, shape.model);
        EXPECT_EQ(added.keychainAccount, id);
        EXPECT_TRUE(added.enabled);
        EXPECT_EQ(section.selection(), id);
        ASSERT_NE(detail(), nullptr);
        EXPECT_EQ(detail()->id(), id);
        EXPECT_FALSE(section.hint()->isVisible());
        EXPECT_EQ(section.badgeOf(id), QString::number(n));
    }
    EXPECT_TRUE(store.isDirty());
}

TEST_F(ProvidersTabTest, AddingSkipsAnIdWhoseKeyAccountStillHoldsAKey)
{
    // A deleted row's key stays behind; a new row must not inherit it and send it to another server.
    setRows({row(QStringLiteral("mine"))});
    // With one row in the list the next id would be provider-2, but a key is held under that name,
    // so the search goes on to provider-3.
    ASSERT_TRUE(m_secrets.setKey(QStringLiteral("sk-old-secret"), QStringLiteral("provider-2")));
    ProvidersSection &section = open();
    section.addProvider(ProviderTemplate::custom);
    EXPECT_EQ(section.selection(), QStringLiteral("provider-3"));
    EXPECT_EQ(find(QStringLiteral("provider-3"))->keychainAccount, QStringLiteral("provider-3"));
    EXPECT_FALSE(find(QStringLiteral("provider-2")));
    EXPECT_FALSE(detail()->hasKey());
    EXPECT_EQ(detail()->keyStatus()->text(), QStringLiteral("no key yet"));
}

TEST_F(ProvidersTabTest, BadgesCountEnabledRowsAndTheSwitchTogglesARow)
{
    setRows({row("a"), row("b", false), row("c")});
    ProvidersSection &section = open();
    EXPECT_EQ(section.selection(), QStringLiteral("a"));
    // Badges number the enabled rows in list order: b is skipped, so c is 2. Enabling b makes them
    // 1, 2 and 3; disabling a then moves b up to 1.
    EXPECT_EQ(section.badgeOf("a"), QStringLiteral("1"));
    EXPECT_EQ(section.badgeOf("b"), QStringLiteral("skipped"));
    EXPECT_EQ(section.badgeOf("c"), QStringLiteral("2"));

    section.rowOf("b")->click();
    ASSERT_EQ(detail()->id(), QStringLiteral("b"));
    EXPECT_FALSE(detail()->enableSwitch()->isChecked());
    detail()->enableSwitch()->click();
    EXPECT_TRUE(find("b")->enabled);
    EXPECT_EQ(section.badgeOf("b"), QStringLiteral("2"));
    EXPECT_EQ(section.badgeOf("c"), QStringLiteral("3"));
    section.rowOf("a")->click();
    detail()->enableSwitch()->click();
    EXPECT_FALSE(find("a")->enabled);
    EXPECT_EQ(section.badgeOf("a"), QStringLiteral("skipped"));
    EXPECT_EQ(section.badgeOf("b"), QStringLiteral("1"));
}

TEST_F(ProvidersTabTest, DraggingReordersByWholePitches)
{
    setRows({row("a"), row("b"), row("c"), row("d")});
    ProvidersSection &section = open();
    QWidget *first = section.rowOf("a");
    const int pitch = first->height() + 2;

    // Less than half a pitch: no move, but the row is selected.
    section.select("c");
    // With a row height of 40 this is 20 points, or 0.48 of a pitch, which rounds to no move. The
    // selection was c before, so finding a selected shows that the gesture selects its row.
    dragRow(section.rowOf("a"), pitch / 2 - 1);
    EXPECT_EQ(ids(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(section.selection(), QStringLiteral("a"));
    EXPECT_FALSE(section.dragging());

    // Two pitches down: B and C make room while it moves, and A lands at 2.
    laidOut(section);
    section.dragMoved("b", 1); // a change on another row before any drag starts nothing
    EXPECT_FALSE(section.dragging());
    // dragMoved() and dragEnded() are called directly so that the shifts can be read in the middle
    // of a drag, before the drop rebuilds the rows.
    section.dragMoved("a", 2 * pitch);
    ASSERT_EQ(section.drag().target(), 2) << section.drag().rowHeight << " " << pitch;
    EXPECT_EQ(section.shiftOf("b"), -pitch);
    EXPECT_EQ(section.shiftOf("c"), -pitch);
    EXPECT_EQ(section.shiftOf("d"), 0);
    EXPECT_EQ(section.shiftOf("a"), 2 * pitch); // the dragged row follows the pointer
    section.dragMoved("c", 500); // another row's gesture changes nothing
    EXPECT_EQ(section.drag().offset, 2 * pitch);
    section.dragEnded("a");
    EXPECT_EQ(ids(), (QStringList{"b", "c", "a", "d"}));
    EXPECT_EQ(section.selection(), QStringLiteral("a"));

    // Far beyond the end clamps to the last place; real mouse events.
    dragRow(section.rowOf("b"), 20 * pitch);
    EXPECT_EQ(ids(), (QStringList{"c", "a", "d", "b"}));
    EXPECT_EQ(section.selection(), QStringLiteral("b"));
    // With motion, the rows making room spring to their places.
    design::Motion::setReduceMotion(false);
    laidOut(section);
    section.dragMoved("a", -pitch); // a is at 1 in c, a, d, b
    // The dragged row is not animated: its shift is exact at once, while that of c is read only
    // after the motion has settled.
    EXPECT_EQ(section.shiftOf("a"), -pitch);
    EXPECT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
    EXPECT_EQ(section.shiftOf("c"), pitch);
    EXPECT_EQ(section.shiftOf("d"), 0);
    section.dragEnded("a");
    EXPECT_EQ(ids(), (QStringList{"a", "c", "d", "b"}));
    design::Motion::setReduceMotion(true);
    // Up by one and a half pitches rounds away from zero: two places.
    dragRow(section.rowOf("d"), -int(std::ceil(1.5 * pitch)));
    // d was at 2 in a, c, d, b and lands at 0. Rounding the travel up with ceil keeps it at one
    // and a half pitches or more: for a pitch of 43, 64.5 becomes 65, while 64 would be 1.49 and
    // move one place.
    EXPECT_EQ(ids(), (QStringList{"d", "a", "c", "b"}));
}

TEST_F(ProvidersTabTest, ArrowsMoveAndDeleteSelectsTheNeighbourAndCleansChains)
{
    setRows({row("a"), row("b"), row(Subscription::managedID, true, ProviderKind::subscription), row("c")});
    // The presets cover three cases: a chain of b alone, a chain of b and c, and no chain. The
    // second and third are copies of the first, so they differ from it only in id and chain.
    Preset onlyB;
    onlyB.id = QStringLiteral("only-b");
    onlyB.providerChain = QStringList{"b"};
    Preset both = onlyB;
    both.id = QStringLiteral("both");
    both.providerChain = QStringList{"b", "c"};
    Preset none = onlyB;
    none.id = QStringLiteral("none");
    none.providerChain.reset();
    store.setPresets({onlyB, both, none});
    ProvidersSection &section = open();

    section.select("a");
    EXPECT_FALSE(section.upButton()->isEnabled());
    section.downButton()->click();
    EXPECT_EQ(ids(), (QStringList{"b", "a", Subscription::managedID, "c"}));
    EXPECT_EQ(section.selection(), QStringLiteral("a"));

    section.select(Subscription::managedID);
    EXPECT_TRUE(detail()->isManaged());
    EXPECT_FALSE(section.deleteButton()->isEnabled());
    // The disabled button is not the only guard: deleteSelected() also leaves the managed row
    // alone. Moving it is still allowed, as the next step shows.
    section.deleteSelected();
    EXPECT_EQ(ids().size(), 4);
    section.upButton()->click();
    EXPECT_EQ(ids(), (QStringList{"b", Subscription::managedID, "a", "c"}));

    section.select("b");
    // Deleting b also takes it out of the preset chains. A chain left empty becomes nullopt, not
    // an empty list, and the chain of b and c keeps c. The selection goes to the row that takes
    // the deleted row's place.
    section.deleteButton()->click();
    EXPECT_EQ(ids(), (QStringList{Subscription::managedID, "a", "c"}));
    EXPECT_EQ(section.selection(), Subscription::managedID);
    EXPECT_FALSE(store.presets()[0].providerChain);
    EXPECT_EQ(store.presets()[1].providerChain, QStringList{"c"});
    EXPECT_FALSE(store.presets()[2].providerChain);

    section.select("c");
    section.deleteSelected(); // the last row: the one before it
    EXPECT_EQ(section.selection(), QStringLiteral("a"));
    section.deleteSelected(); // only the managed row is left, before it
    EXPECT_EQ(section.selection(), Subscription::managedID);

    setRows({row("x")});
    section.select("x");
    section.deleteSelected();
    EXPECT_TRUE(section.selection().isEmpty());
    EXPECT_TRUE(section.hint()->isVisible());
    EXPECT_EQ(detail(), nullptr);
}

TEST_F(ProvidersTabTest, DiscardUnderneathLeavesAVanishedSelectionEmpty)
{
    setRows({row("a")});
    ASSERT_TRUE(store.save().ok());
    ProvidersSection &section = open();
    section.addProvider(ProviderTemplate::gemini);
    ASSERT_EQ(section.selection(), QStringLiteral("provider-2"));
    store.reload(); // Discard
    EXPECT_EQ(ids(), QStringList{"a"});
    // The selection does not jump to a. With provider-2 gone there is no detail, and the buttons
    // stay off until a row is chosen.
    EXPECT_EQ(detail(), nullptr);
    EXPECT_TRUE(section.hint()->isVisible());
    EXPECT_FALSE(section.upButton()->isEnabled());
    EXPECT_FALSE(section.downButton()->isEnabled());
    EXPECT_FALSE(section.deleteButton()->isEnabled());
    section.rowOf("a")->click();
    ASSERT_NE(detail(), nullptr);
    EXPECT_TRUE(section.deleteButton()->isEnabled());
}

TEST_F(ProvidersTabTest, SaveRoundTripsAndKeysLiveUnderTheRowsKeyNames)
{
    ProvidersSection &section = open();
    section.addProvider(ProviderTemplate::openAI);
    section.addProvider(ProviderTemplate::anthropic);
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    section.select("provider-1");
    ProviderDetail *first = detail();
    type(first->nameField(), QStringLiteral("Work"));
    // The key name is changed before the key is saved, so the key goes in under work-key and
    // nothing is stored under provider-1, as the end of the test checks.
    type(first->keyNameField(), QStringLiteral("work-key"));
    typeCode(first->headersEditor(), QStringLiteral("X-Org: 7\nX-Url: https://a.test:8080/x"));
    typeCode(first->bodyEditor(), QStringLiteral("{\"reasoning\": {\"effort\": \"low\"}}"));
    // The spaces around the key are dropped on saving. Return saves it here; the second row uses
    // the button.
    type(first->keyField(), QStringLiteral("  sk-first-111  "));
    QTest::keyClick(first->keyField(), Qt::Key_Return);
    section.select("provider-2");
    type(detail()->keyField(), QStringLiteral("sk-second-222"));
    detail()->keyButtons()->saveButton()->click();

    // Copied before the save, so the comparison with load() below sets the file against what was
    // edited.
    const ProvidersConfig edited = store.providers();
    EXPECT_EQ(edited.providers[0].extraHeaders,
              (std::map<QString, QString>{{"X-Org", "7"}, {"X-Url", "https://a.test:8080/x"}}));
    ASSERT_TRUE(store.save().ok());
    EXPECT_FALSE(store.isDirty());
    EXPECT_EQ(ProvidersConfig::load(), edited);
    EXPECT_EQ(edited.providers[0].name, QStringLiteral("Work"));
    EXPECT_EQ(edited.providers[0].keychainAccount, QStringLiteral("work-key"));

    // A separate Secrets over the same crypto finds the keys, so they are not held only by the
    // object that saved them.
    const Secrets fresh(m_crypto);
    EXPECT_EQ(fresh.key("work-key"), QStringLiteral("sk-first-111"));
    EXPECT_EQ(fresh.key("provider-2"), QStringLiteral("sk-second-222"));
    EXPECT_FALSE(fresh.key("provider-1"));
}

TEST_F(ProvidersTabTest, AKeyIsNeverShownBackOrLoggedAndRemoveIsNotUndoneByDiscard)
{
    setRows({row("a")});
    ASSERT_TRUE(store.save().ok());
    ProvidersSection &section = open();
    ProviderDetail *d = detail();
    EXPECT_EQ(d->keyField()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(d->keyButtons()->saveButton()->isEnabled());
    EXPECT_FALSE(d->keyButtons()->removeButton()->isVisible());
    type(d->keyField(), QStringLiteral("   "));
    EXPECT_FALSE(d->keyButtons()->saveButton()->isEnabled());

    const QString key = QStringLiteral("sk-live-ABCDEF123456");
    type(d->keyField(), QStringLiteral(" ") + key);
    d->keyButtons()->saveButton()->click();
    EXPECT_EQ(m_secrets.key("a"), key);
    EXPECT_TRUE(d->keyField()->text().isEmpty());
    EXPECT_EQ(d->keyStatus()->text(), QStringLiteral("saved, encrypted"));
    EXPECT_TRUE(d->keyButtons()->removeButton()->isVisible());
    EXPECT_FALSE(d->keyError()->isVisible());
    // Nowhere in the tab, nor in the log.
    for (const QLabel *label : section.findChildren<QLabel *>())
        EXPECT_FALSE(label->text().contains(key)) << label->text().toStdString();
    for (const QLineEdit *field : section.findChildren<QLineEdit *>())
        EXPECT_FALSE(field->text().contains(key));
    for (const QString &line : logLines())
        EXPECT_FALSE(line.contains(key)) << line.toStdString();

    // A fresh detail knows the key is there, and still does not show it.
    section.select({});
    // This detail is built after the selection was cleared, so it has to learn from the secrets
    // that a key exists.
    section.select("a");
    EXPECT_TRUE(detail()->hasKey());
    EXPECT_TRUE(detail()->keyField()->text().isEmpty());

    // Remove deletes the stored key but leaves the text typed in the field. The reload at the end
    // restores rows, not keys.
    type(detail()->keyField(), QStringLiteral("typed"));
    detail()->keyButtons()->removeButton()->click();
    EXPECT_FALSE(m_secrets.key("a"));
    EXPECT_EQ(detail()->keyStatus()->text(), QStringLiteral("no key yet"));
    EXPECT_FALSE(detail()->keyButtons()->removeButton()->isVisible());
    EXPECT_EQ(detail()->keyField()->text(), QStringLiteral("typed"));
    store.reload(); // Discard
    EXPECT_FALSE(m_secrets.key("a"));
}

TEST_F(ProvidersTabTest, AFailedKeySaveKeepsTheTypedKeyAndSaysSo)
{
    platform::FakeMachineCrypto noMachine(std::nullopt); // the secrets file cannot be sealed here
    Secrets broken(noMachine);
    // Set before open(), so the section starts with secrets that cannot save. The pointer is set
    // back further down, since broken is a local and dies before TearDown destroys the section.
    m_nav.secrets = &broken;
    setRows({row("a")});
    ProvidersSection &section = open();
    ProviderDetail *d = detail();
    type(d->keyField(), QStringLiteral("sk-unsaved-999"));
    d->keyButtons()->saveButton()->click();
    // After a failed save the typed key stays in the field for another try, and the status goes on
    // saying that none is stored.
    EXPECT_EQ(d->keyField()->text(), QStringLiteral("sk-unsaved-999"));
    EXPECT_TRUE(d->keyError()->isVisible());
    EXPECT_TRUE(d->keyError()->text().startsWith(QStringLiteral("The key could not be saved")));
    EXPECT_FALSE(d->hasKey());
    EXPECT_EQ(d->keyStatus()->text(), QStringLiteral("no key yet"));
    EXPECT_FALSE(d->keyButtons()->removeButton()->isVisible());
    for (const QString &line : logLines())
        EXPECT_FALSE(line.contains(QStringLiteral("sk-unsaved-999")));

    // Once the file can be written, the same text saves and the message goes.
    m_nav.secrets = &m_secrets;
    // The same detail now saves to the other Secrets, so it takes the pointer from m_nav when it
    // is needed and does not keep the one it was built with.
    d->keyButtons()->saveButton()->click();
    EXPECT_TRUE(d->keyField()->text().isEmpty());
    EXPECT_FALSE(d->keyError()->isVisible());
    EXPECT_EQ(m_secrets.key("a"), QStringLiteral("sk-unsaved-999"));
    (void)section;
}

TEST_F(ProvidersTabTest, HeadersWithControlCharactersAreRefusedAndNeverSent)
{
    ProviderConfig r = row("a");
    r.extraHeaders = std::map<QString, QString>{{"X-Keep", "1"}};
    setRows({r});
    ProvidersSection &section = open();
    ProviderDetail *d = detail();
    EXPECT_TRUE(d->advancedCard()->isVisible()); // shown for a row that has headers, advanced options off
    d->advancedToggle()->click();

    // What the editor keeps of a pasted control character is refused whole; the row keeps its headers.
    const QString unsafe[] = {
        QStringLiteral("X-A: b") + QChar(0x1b) + QStringLiteral("c"),
        QStringLiteral("X-A: b") + QChar(0x7f),
        QStringLiteral("X-B: fine\nX") + QChar(0x01) + QStringLiteral("C: d"),
    };
    // In the third text the first line is fine, yet X-B is not taken over, so a row never gets
    // half of a refused text. The control characters are joined as QChar because, inside one
    // literal, \x1b followed by c would be read as the single escape \x1bc.
    for (const QString &text : unsafe) {
        typeCode(d->headersEditor(), text);
        // If the editor dropped the character, the text would be valid and the checks below would
        // prove nothing, so the test stops here.
        ASSERT_EQ(d->headersEditor()->text(), text);
        EXPECT_TRUE(d->headersWarning()->isVisible()) << text.toStdString();
        EXPECT_TRUE(d->headersEditor()->isInvalid());
        EXPECT_EQ(find("a")->extraHeaders, (std::map<QString, QString>{{"X-Keep", "1"}})) << text.toStdString();
    }
    // Split at the first colon; a tab inside a value and Windows line ends are fine.
    typeCode(d->headersEditor(), QStringLiteral("X-Url: http://h:1/p\r\nX-Tab: a\tb\r\n"));
    EXPECT_FALSE(d->headersWarning()->isVisible());
    EXPECT_FALSE(d->headersEditor()->isInvalid());
    EXPECT_EQ(find("a")->extraHeaders,
              (std::map<QString, QString>{{"X-Tab", "a\tb"}, {"X-Url", "http://h:1/p"}}));

    // A hand-edited file cannot smuggle one onto the wire either.
    QNetworkRequest request;
    // applyHeaders() does its own check, as its map need not come from the editor. X-Bad is
    // dropped whole, not shortened at the line break, and X-Ok is still set. The last log line
    // must not quote the dropped value.
    ProviderHttp::applyHeaders(request, std::map<QString, QString>{{"X-Ok", "1"}, {"X-Bad", "a\r\nHost: evil"}});
    EXPECT_EQ(request.rawHeader("X-Ok"), QByteArray("1"));
    EXPECT_FALSE(request.hasRawHeader("X-Bad"));
    ASSERT_FALSE(logLines().isEmpty());
    EXPECT_FALSE(logLines().last().contains(QStringLiteral("evil")));
    (void)section;
}

TEST(HeaderTextTest, ControlCharactersInANameOrValueAreUnsafe)
{
    // A carriage return is unsafe except as part of a \r\n line end, so the first case is refused
    // and the sixth is not. A tab in a value is allowed too. Characters above 127 can also be
    // controls, as 0x85 shows.
    const struct {
        QString text;
        bool unsafe;
    } cases[] = {
        {QStringLiteral("X-A: b\rInjected: c"), true},
        {QStringLiteral("X-A\r: b"), true},
        {QStringLiteral("X-A: b") + QChar(0) + QStringLiteral("c"), true},
        {QStringLiteral("X-A: b") + QChar(0x85), true}, // a C1 control
        {QStringLiteral("X") + QChar(0x0b) + QStringLiteral("A: b"), true},
        {QStringLiteral("X-A: b\r\nX-B: c\r\n"), false}, // Windows line ends
        {QStringLiteral("X-A: a\tb"), false},
        {QStringLiteral("X-Url: http://h:1/p"), false},
        {QStringLiteral("no colon \x01 here\nX-A: b"), false}, // a line headers() skips sends nothing
        {QString(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JSONText::hasUnsafeHeader(c.text), c.unsafe) << c.text.toStdString();
}

TEST_F(ProvidersTabTest, BodyTextKeepsTheLastValidBody)
{
    setRows({row("a")});
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    ProvidersSection &section = open();
    ProviderDetail *d = detail();
    d->advancedToggle()->click();
    typeCode(d->bodyEditor(), QStringLiteral("{\"a\": 1}"));
    EXPECT_EQ(find("a")->extraBody->size(), 1u);
    // An array is valid JSON but not an object, so the warning shows and the row keeps its body of
    // one entry. Blank text is no mistake: it clears the body to nullopt.
    typeCode(d->bodyEditor(), QStringLiteral("[1, 2]"));
    EXPECT_TRUE(d->bodyWarning()->isVisible());
    EXPECT_EQ(find("a")->extraBody->size(), 1u);
    typeCode(d->bodyEditor(), QStringLiteral(" \n "));
    EXPECT_FALSE(d->bodyWarning()->isVisible());
    EXPECT_FALSE(find("a")->extraBody);
    (void)section;
}

TEST_F(ProvidersTabTest, AdvancedOptionsRevealKindAddressModelAndKeyName)
{
    ProviderConfig noKey = row("local");
    noKey.keychainAccount.reset();
    setRows({noKey});
    ProvidersSection &section = open();
    ProviderDetail *d = detail();
    EXPECT_FALSE(d->kindPicker()->isVisible());
    EXPECT_FALSE(d->baseURLField()->isVisible());
    EXPECT_FALSE(d->keyNameField()->isVisible());
    EXPECT_FALSE(d->keyField()->isVisible());
    EXPECT_FALSE(d->keyStatus()->isVisible());
    EXPECT_FALSE(d->advancedCard()->isVisible());

    // d is not fetched again after this: the open detail reveals the extra controls itself when
    // the setting changes.
    m_nav.setShowAdvanced(true);
    EXPECT_TRUE(d->kindPicker()->isVisible());
    EXPECT_TRUE(d->baseURLField()->isVisible());
    EXPECT_TRUE(d->modelField()->isVisible());
    EXPECT_TRUE(d->advancedCard()->isVisible());
    EXPECT_EQ(d->kindPicker()->count(), 2);
    type(d->keyNameField(), QStringLiteral("lan"));
    EXPECT_EQ(find("local")->keychainAccount, QStringLiteral("lan"));
    EXPECT_TRUE(d->keyField()->isVisible());
    EXPECT_EQ(d->keyStatus()->text(), QStringLiteral("no key yet"));
    // A single space is kept as the account name, since names are not trimmed as keys are. Only
    // empty text removes the account, and that hides the key field again.
    type(d->keyNameField(), QStringLiteral(" "));
    EXPECT_EQ(find("local")->keychainAccount, QStringLiteral(" "));
    d->keyNameField()->selectAll();
    QTest::keyClick(d->keyNameField(), Qt::Key_Backspace);
    EXPECT_FALSE(find("local")->keychainAccount);
    EXPECT_FALSE(d->keyField()->isVisible());

    // QComboBox does not emit activated when code sets the index, so the signal that a user's
    // choice would send is emitted by hand.
    d->kindPicker()->setCurrentIndex(0);
    emit d->kindPicker()->activated(0);
    EXPECT_EQ(find("local")->kind, ProviderKind::anthropic);
    type(d->baseURLField(), QStringLiteral("http://127.0.0.1:9/v1"));
    type(d->modelField(), QStringLiteral("tiny"));
    EXPECT_EQ(find("local")->baseURL, QStringLiteral("http://127.0.0.1:9/v1"));
    EXPECT_EQ(find("local")->model, QStringLiteral("tiny"));
    (void)section;
}

TEST_F(ProvidersTabTest, ManagedRowShowsPlanAndOpensThePlanTab)
{
    setRows({row(Subscription::managedID, true, ProviderKind::subscription)});
    ProvidersSection &section = open();
    ProviderDetail *d = detail();
    ASSERT_TRUE(d->isManaged());
    EXPECT_EQ(d->planSummary()->text(), QStringLiteral("Not activated"));
    // The managed detail has no key field at all, so the accessor gives null, not a hidden widget.
    // Check isManaged() before using it.
    EXPECT_EQ(d->keyField(), nullptr);
    QAbstractButton *manage = nullptr;
    for (QAbstractButton *button : d->findChildren<QAbstractButton *>())
        if (button->accessibleName() == QStringLiteral("Manage plan"))
            manage = button;
    ASSERT_NE(manage, nullptr);
    manage->click();
    EXPECT_EQ(m_nav.section(), SettingsNav::plan);
    (void)section;
}

TEST_F(ProvidersTabTest, EveryControlHasAnAccessibleName)
{
    setRows({row("a")});
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    ProvidersSection &section = open();
    for (QWidget *widget : section.findChildren<QWidget *>()) {
        if (!qobject_cast<QAbstractButton *>(widget) && !qobject_cast<QLineEdit *>(widget)
            && !qobject_cast<QComboBox *>(widget) && !qobject_cast<QPlainTextEdit *>(widget))
            continue;
        // isVisibleTo() looks only at the widgets between this one and the section. The popup
        // container of a combo box is private to Qt, so it is matched by class name.
        if (!widget->isVisibleTo(&section) || widget->inherits("QComboBoxPrivateContainer"))
            continue;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
    }
}

TEST_F(ProvidersTabTest, Screenshots)
{
    platform::FakeDesktopAppearance desktop;
    design::AppearanceController appearance(desktop);
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    ProviderConfig headers = row("local");
    headers.name = QStringLiteral("Local server");
    headers.extraHeaders = std::map<QString, QString>{{"X-Org", "7"}};
    ASSERT_TRUE(m_secrets.setKey(QStringLiteral("sk-x"), QStringLiteral("a")));
    setRows({row(Subscription::managedID, true, ProviderKind::subscription), row("a"), row("b", false), headers});
    // Two settings, two looks and two languages make eight pictures, and the plain light pass adds
    // one of the managed row per language: ten files. They are not compared with stored ones; the
    // test checks that they can be saved.
    for (const bool advanced : {false, true}) {
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, advanced);
        for (const Appearance::Value look : {Appearance::light, Appearance::dark}) {
            for (const Language::Value language : {Language::english, Language::vietnamese}) {
                appearance.apply(look);
                Language::setResolved(language);
                ProvidersSection &section = open();
                section.resize(820, advanced ? 820 : 620);
                section.select(advanced ? "local" : "a");
                if (advanced) {
                    detail()->advancedToggle()->click();
                    // Both texts are refused, so the pictures show the warnings while the row in
                    // the store keeps its headers, and later passes start from the same row.
                    typeCode(detail()->headersEditor(), QStringLiteral("X-Org: 7") + QChar(0x1b));
                    typeCode(detail()->bodyEditor(), QStringLiteral("[1]"));
                } else {
                    type(detail()->keyField(), QStringLiteral("sk-typed"));
                }
                ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
                const QString name = QStringLiteral("providers-%1-%2-%3.png")
                                         .arg(advanced ? QStringLiteral("advanced") : QStringLiteral("plain"),
                                              look == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                              language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
                EXPECT_TRUE(section.grab().save(folder.filePath(name)));
                if (!advanced && look == Appearance::light) {
                    section.select(Subscription::managedID);
                    ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
                    EXPECT_TRUE(section.grab().save(folder.filePath(QStringLiteral("managed-") + name)));
                }
            }
        }
    }
    appearance.apply(Appearance::light);
}

} // namespace
