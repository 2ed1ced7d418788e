// The chord table the engine fires by, checked against the shared leader-key cases.
#include "input/triggerengine.h"
#include "model/chordcases.h"
#include "model/chordkeys.h"
#include "model/presetstore.h"
#include "platform/fake/fakekeyboardhook.h"
#include "support/temphome.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using platform::KeyEvent;

// Time stands still at 1000 ms and timeouts are dropped, so an armed leader cannot run out during
// a case. The next key press is what ends it.
class ManualClock final : public input::TriggerClock {
public:
    qint64 nowMs() const override { return 1000; }
    void startTimeout(qint64, std::function<void()>) override {}
    void cancelTimeout() override {}
};

// macOS key codes of the keys in the cases, written out rather than taken from the code under test.
const QMap<QString, quint16> keyCodes = {{"A", 0},  {"B", 11}, {"J", 38}, {"K", 40},
                                         {"M", 46}, {"Q", 12}, {"W", 13}, {"1", 18}};
// Not among the codes in keyCodes, so pressing the leader cannot be taken for one of the chord
// keys.
constexpr quint16 f5 = 96;

using ChordKeysTest = TempHomeTest;

TEST_F(ChordKeysTest, ConflictMarksAndOwnersFollowTheCases)
{
    for (const ChordCase &c : chordCases()) {
        // Conflicts are judged against the whole list, the preset itself included, so c.list() is
        // taken once and used for all three checks.
        const QList<Preset> presets = c.list();
        QSet<QString> marked;
        for (const Preset &preset : presets)
            if (ChordKeys::conflicts(preset, presets))
                marked.insert(preset.id);
        EXPECT_EQ(marked, c.marked) << c.name;
        EXPECT_EQ(ChordKeys::owners(presets), c.fires) << c.name;

        // The ids of the case are put in upper case before comparing, as takenBy is expected to
        // give them that way. The keys are compared as they stand.
        QMap<QString, QString> taken;
        for (const auto &[key, id] : c.taken.asKeyValueRange())
            taken.insert(key, id.toUpper());
        EXPECT_EQ(ChordKeys::takenBy(presets, c.edited), taken) << c.name;
    }
}

TEST_F(ChordKeysTest, TheEngineFiresThePresetTheCasesName)
{
    for (const ChordCase &c : chordCases()) {
        // The presets go through a save and a load, so the chord table comes from stored data.
        // Comparing the lists first shows a loss in storage as such, not as a wrong chord further
        // down.
        ASSERT_TRUE(PresetStore::save(c.list()));
        PresetStore store;
        store.load();
        ASSERT_EQ(store.all(), c.list()) << c.name;

        platform::FakeKeyboardHook hook;
        ManualClock clock;
        input::TriggerEngine engine{hook, clock};
        QList<quint16> chords;
        engine.onEvent = [&](const TriggerEvent &event) {
            if (const auto *chord = event.as<TriggerEvent::Chord>())
                chords.append(chord->key);
        };
        // F5 without modifiers arms the leader in every app. The chords are set apart from the
        // bindings, and both are in place before the engine starts.
        engine.setBindings({KeyBinding{"leader", Trigger::keyCombo(f5, {}), TriggerAction::enterLeader(), true,
                                       AppScope::all(), TriggerTuning{}, std::nullopt}});
        engine.setChords(store.chordTable());
        ASSERT_TRUE(engine.start());

        // Every key gets a leader press of its own. If a case says that K fires, F5 and then code
        // 40 must leave exactly {40} in chords, and the table must give the expected preset for
        // 40. A key the case leaves out must add nothing.
        for (const auto &[key, code] : keyCodes.asKeyValueRange()) {
            chords.clear();
            hook.send({KeyEvent::Type::keyDown, f5, 0});
            hook.send({KeyEvent::Type::keyDown, code, 0});   // a chord or not, the leader state ends
            QCoreApplication::processEvents();
            if (c.fires.contains(key)) {
                ASSERT_EQ(chords, QList<quint16>{code}) << c.name << " " << key.toStdString();
                EXPECT_EQ(store.chordTable().value(code), c.fires.value(key)) << c.name << " " << key.toStdString();
            } else {
                EXPECT_TRUE(chords.isEmpty()) << c.name << " " << key.toStdString();
            }
        }
    }
}

} // namespace
