// A process of its own that holds the keyboard hook, so that a test can stop it.
// Usage: tvx_test_hookholder
// Double-tapping left Alt arms the leader; Ctrl+Alt+K runs a preset. Prints "ready" once listening,
// "armed" once the leader is armed and the keyboard held, "disarmed" when the leader ends, "preset" when
// the combination fires.
#include "input/triggerclock.h"
#include "input/triggerengine.h"
#include "platform/linux/x11keyboardhook.h"
#include "platform/syntheticeventmarker.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    platform::SyntheticEventMarker marker;
    platform::X11KeyboardHook hook(marker);
    input::SteadyTriggerClock clock;
    input::TriggerEngine engine(hook, clock);
    TriggerTuning tuning;
    tuning.leaderTimeoutMs = 600000;
    engine.setBindings(
        {KeyBinding{"leader", Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::left}),
                    TriggerAction::enterLeader(), true, AppScope::all(), tuning, std::nullopt},
         KeyBinding{"fix", Trigger::keyCombo(40, {ModifierKind::control, ModifierKind::option}),
                    TriggerAction::runPreset("fix"), true, AppScope::all(), tuning, std::nullopt}});
    engine.setChords({{0, "p-a"}});
    QTimer holding;
    holding.setInterval(10);
    QObject::connect(&holding, &QTimer::timeout, [&] {
        if (hook.holdsKeyboard()) {
            holding.stop();
            say("armed");
        }
    });
    engine.onEvent = [&](const TriggerEvent &event) {
        if (event.as<TriggerEvent::LeaderArmed>())
            holding.start();
        else if (event.as<TriggerEvent::LeaderDisarmed>())
            say("disarmed");
        else if (event.as<TriggerEvent::Preset>())
            say("preset");
    };
    if (!engine.start())
        return 1;
    say("ready");
    return app.exec();
}
