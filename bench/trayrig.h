#pragma once
// The real tray on a private display, with a loopback AI server that answers every preset with one text and
// two presets: "r" reads and writes through the accessibility interface, "p" through the clipboard. Shared by
// the benchmarks that drive the tray as a user does; run under the Xvfb wrapper (--wm --atspi --tray).
// TVX_BENCH_APP names another tray program to drive than this build's.
#include "input/capabilitystore.h"
#include "input/childprocess.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/userdefaults.h"
#include "providers/fakeaiserver.h"
#include "providers/loopbackprovider.h"
#include "support/temphome.h"
#include "support/waitfor.h"
#include "support/xdotool.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

class TrayRig : public TempHomeTest {
protected:
    static constexpr std::chrono::milliseconds deadline{30000};
    const QString answer = QStringLiteral("Fixed.");

    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
        platform::UserDefaults::setValue(QStringLiteral("language"), QStringLiteral("en"));
        ASSERT_TRUE(useAsOnlyProvider(server));
        server.route("/v1/chat/completions", FakeResponse()
                                                 .then(fakeai::openAIDelta(answer.toUtf8()))
                                                 .then(fakeai::openAIFinish("stop")));
        const auto preset = [](const QString &id, const QString &chord, bool viaClipboard) {
            Preset p;
            p.id = id;
            p.name = id;
            p.chord = chord;
            p.systemPrompt = QStringLiteral("Fix the text.");
            p.output = OutputMode::replace;
            p.forceClipboard = viaClipboard;
            return p;
        };
        ASSERT_TRUE(PresetStore::save({preset(QStringLiteral("accessible"), QStringLiteral("r"), false),
                                       preset(QStringLiteral("clipboard"), QStringLiteral("p"), true)}));
    }

    std::unique_ptr<ChildProcess> launchApp()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TAVRENIX_GATEWAY"), QStringLiteral("http://127.0.0.1:9"));
        environment.insert(QStringLiteral("TAVRENIX_HUD_LOG"), hudLog());
        // Another build's tray may be measured against this one's.
        const QString program = qEnvironmentVariable("TVX_BENCH_APP", QStringLiteral(TVX_APP));
        auto app = std::make_unique<ChildProcess>(program, QStringList(), environment);
        EXPECT_TRUE(waitForHud(QStringLiteral("Tavrenix is running")));
        return app;
    }

    QString hudLog() const { return path(QStringLiteral("hud.log")); }
    bool waitForHud(const QString &title, const QString &subtitle = {})
    {
        return waitFor([&] {
            const QStringList lines = QString::fromUtf8(readFile(hudLog())).split(QLatin1Char('\n'));
            return std::any_of(lines.begin(), lines.end(), [&](const QString &line) {
                return line.section(QLatin1Char('\t'), 0, 0) == title
                    && (subtitle.isEmpty() || line.section(QLatin1Char('\t'), 1) == subtitle);
            });
        }, deadline);
    }

    /// Presses the leader (Left Alt twice) and waits until the tray asks for the preset key.
    bool pressLeader()
    {
        QFile::remove(hudLog());
        xdotool({"key", "--delay", "80", "Alt_L", "Alt_L"});
        return waitForHud(QStringLiteral("Tavrenix"), QStringLiteral("Press one key · Esc to cancel"));
    }

    /// Whether the tray has read `windowClass` through the accessibility interface, as it learned last.
    static bool readThroughAccessibility(const QString &windowClass)
    {
        const auto learned = input::CapabilityStore().get(windowClass); // reads the file afresh
        return learned && learned->read == input::AppCapability::accessibility;
    }

    FakeAiServer server;
};
