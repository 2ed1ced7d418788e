/*
 * Tests the letter map on which a preset's leader key is shown and picked. A test passes the
 * chord, the keys held by other presets and sometimes the edited preset's name to setInputs, then
 * reads back key states, tooltips, accessibility data and focus. Picks travel the other way
 * through the picked signal, which click() turns into an optional. The language is process-wide
 * state, so the fixture sets it to English before and after a test.
 */
#include "model/chordcases.h"
#include "model/chordkeys.h"
#include "model/language.h"
#include "settings/presets/layermap.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using design::KeycapState;
using settings::LayerMap;

const QString letters = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNM");

class LayerMapTest : public ::testing::Test {
protected:
    void SetUp() override { Language::setResolved(Language::english); }
    void TearDown() override { Language::setResolved(Language::english); }

    /// Clicks `key` and answers what `picked` reported, if anything.
    std::optional<QString> click(const QString &key)
    {
        // The spy lives for one click, so an earlier pick cannot be mistaken for this one. No
        // signal gives nullopt, which keeps a refused click apart from a pick of empty text.
        QSignalSpy spy(&map, &LayerMap::picked);
        map.keyButton(key)->click();
        if (spy.isEmpty())
            return std::nullopt;
        return spy.takeFirst().at(0).toString();
    }

    LayerMap map;
};

TEST_F(LayerMapTest, ShowsTheThreeLetterRowsOnly)
{
    for (const QChar letter : letters)
        ASSERT_NE(map.keyButton(letter), nullptr) << QString(letter).toStdString();
    // Counting the buttons catches extra keys that the lookups above would miss: rows of 10, 9 and
    // 7 letters make 26.
    EXPECT_EQ(map.findChildren<QAbstractButton *>().size(), letters.size());
    EXPECT_EQ(map.keyButton("1"), nullptr);
    EXPECT_EQ(map.keyButton("K")->accessibleName(), "K");
}

TEST_F(LayerMapTest, AgreesWithTheSharedLeaderKeyCases)
{
    for (const ChordCase &c : chordCases()) {
        const QList<Preset> presets = c.list();
        const auto edited = std::find_if(presets.begin(), presets.end(), [&](const Preset &p) { return p.id == c.edited; });
        map.setInputs(edited->chord, ChordKeys::takenBy(presets, c.edited));
        for (const QChar letter : letters) {
            const QString key(letter);
            // The own key is tested first, so a key shared with another preset is expected as
            // selected. The tooltip goes by the taken table alone and still shows the other
            // holder.
            const KeycapState expected = key == c.ownKey     ? KeycapState::selected
                                         : c.taken.contains(key) ? KeycapState::assigned
                                                                 : KeycapState::free;
            EXPECT_EQ(map.stateOf(key), expected) << c.name << " " << key.toStdString();
            const QString tooltip = c.taken.contains(key) ? c.taken.value(key).toUpper() : QStringLiteral("free");
            EXPECT_EQ(map.keyButton(key)->toolTip(), tooltip) << c.name << " " << key.toStdString();
        }
    }
}

TEST_F(LayerMapTest, ClicksPickFreeAndOwnKeysInUpperCase)
{
    // Lower-case "k" must match the K key, and the entry "12", which fits no single-letter key,
    // must leave the others working.
    map.setInputs("k", {{"K", "Other"}, {"J", "Joiner"}, {"12", "Digits"}});
    EXPECT_EQ(map.stateOf("K"), KeycapState::selected);
    EXPECT_EQ(map.keyButton("K")->toolTip(), "Other") << "its own key still names the other holder";
    EXPECT_EQ(click("K"), "K");
    EXPECT_EQ(click("A"), "A");
    EXPECT_EQ(click("J"), std::nullopt) << "another preset's key cannot be taken from the map";
    EXPECT_EQ(map.stateOf("J"), KeycapState::assigned);
}

TEST_F(LayerMapTest, RedrawsOnlyWhenItsInputsChange)
{
    map.setInputs("Q", {});
    // The keycap is fetched once and read after later setInputs calls, so the map has to update
    // its keycaps in place; rebuilding them would leave this pointer dangling.
    auto *cap = map.keyButton("Q")->findChild<design::Keycap *>();
    ASSERT_NE(cap, nullptr);
    EXPECT_EQ(cap->state(), KeycapState::selected);
    map.setInputs("q", {});
    EXPECT_EQ(cap->state(), KeycapState::selected);
    map.setInputs("", {{"Q", "Quote"}});
    EXPECT_EQ(cap->state(), KeycapState::assigned);
    EXPECT_EQ(map.keyButton("Q")->toolTip(), "Quote");
}

TEST_F(LayerMapTest, AssistiveTechnologiesHearWhichPresetHoldsEachKey)
{
    map.setInputs("k", {{"J", "Joiner"}}, "Keeper");
    const auto heard = [&](const QString &key) {
        QAccessibleInterface *item = QAccessible::queryAccessibleInterface(map.keyButton(key));
        return std::pair(item->text(QAccessible::Description), bool(item->state().checked));
    };
    EXPECT_EQ(heard("K"), std::pair(QStringLiteral("Keeper"), true)) << "its own key is taken by the edited preset";
    EXPECT_EQ(heard("J"), std::pair(QStringLiteral("Joiner"), false));
    EXPECT_EQ(heard("A"), std::pair(QStringLiteral("free"), false));
    EXPECT_EQ(map.keyButton("K")->toolTip(), "free") << "the tooltip still calls it free to keep";
    map.setInputs("a", {{"J", "Joiner"}}, "Keeper");
    EXPECT_EQ(heard("A"), std::pair(QStringLiteral("Keeper"), true));
    EXPECT_EQ(heard("K"), std::pair(QStringLiteral("free"), false));
}

TEST_F(LayerMapTest, OneTabStopWhoseArrowKeysWalkTheKeysAndSpacePicks)
{
    map.setInputs("s", {{"D", "Other"}}, "Mine");
    map.show();
    // Focus checks need an active window; without one, hasFocus() stays false whatever the arrows
    // do.
    QApplication::setActiveWindow(&map);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&map));
    QStringList stops;
    for (const QChar letter : letters)
        if (map.keyButton(letter)->focusPolicy() & Qt::TabFocus)
            stops.append(letter);
    EXPECT_EQ(stops, QStringList{"S"}) << "the preset's own key is the map's one stop";

    map.keyButton("S")->setFocus(Qt::TabFocusReason);
    // Sideways arrows follow reading order and stop at both ends: Left from A goes to P in the row
    // above, while Left on Q and Right on M stay put. Down into a shorter row ends on its last
    // key, so P leads to L and L to M.
    const QList<QPair<Qt::Key, const char *>> steps{
        {Qt::Key_Right, "D"}, {Qt::Key_Right, "F"}, {Qt::Key_Up, "R"}, {Qt::Key_Left, "E"}, {Qt::Key_Left, "W"},
        {Qt::Key_Left, "Q"}, {Qt::Key_Left, "Q"}, {Qt::Key_Up, "Q"}, {Qt::Key_Right, "W"}, {Qt::Key_Down, "S"},
        {Qt::Key_Left, "A"}, {Qt::Key_Left, "P"}, {Qt::Key_Down, "L"}, {Qt::Key_Down, "M"}, {Qt::Key_Right, "M"},
        {Qt::Key_Down, "M"}, {Qt::Key_Left, "N"}};
    for (const auto &[arrow, key] : steps) {
        // The arrow goes to whatever has focus now, so a step starts where the last one ended, and
        // ASSERT stops at the first wrong turn.
        QTest::keyClick(QApplication::focusWidget(), arrow);
        ASSERT_TRUE(map.keyButton(key)->hasFocus()) << arrow << " " << key;
        EXPECT_TRUE(map.keyButton(key)->focusPolicy() & Qt::TabFocus) << "Tab comes back to the key last visited";
    }
    QSignalSpy picked(&map, &LayerMap::picked);
    QTest::keyClick(map.keyButton("N"), Qt::Key_Space);
    EXPECT_EQ(picked.value(0).value(0).toString(), QStringLiteral("N"));
    // Another preset's key is walked over, read with its holder, and not taken.
    map.keyButton("D")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(map.keyButton("D"), Qt::Key_Space);
    EXPECT_EQ(picked.size(), 1);
}

TEST_F(LayerMapTest, VietnameseTexts)
{
    Language::setResolved(Language::vietnamese);
    // The fixture's map was built before the language changed, so a second map is made whose texts
    // are chosen under Vietnamese.
    LayerMap vietnamese;
    EXPECT_EQ(vietnamese.keyButton("Z")->toolTip(), "còn trống");
}

} // namespace

namespace {

TEST_F(LayerMapTest, RowsAreIndentedElevenPointsEach)
{
    map.resize(600, 200);
    map.show();
    // Positions are mapped into the map's own coordinates, so the row indents of 11 and 2 * 11 =
    // 22 can be compared whatever widgets lie between.
    const auto left = [&](const char *key) { return map.keyButton(key)->mapTo(&map, QPoint(0, 0)).x(); };
    EXPECT_EQ(left("A") - left("Q"), 11);
    EXPECT_EQ(left("Z") - left("Q"), 22);
    EXPECT_EQ(left("W") - left("Q"), map.keyButton("Q")->width() + 4);
}

} // namespace
