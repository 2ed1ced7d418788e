#pragma once

#include "app/appcontroller.h"
#include "input/textaccessfixture.h"
#include "platform/fake/fakedesktopappearance.h"
#include "platform/fake/fakeglobalhotkey.h"
#include "platform/fake/fakekeyboardhook.h"
#include "platform/fake/fakemachinecrypto.h"
#include "platform/fake/fakeregiongrab.h"
#include "platform/fake/fakesystempermissions.h"
#include "platform/fake/fakesystemsound.h"
#include "platform/fake/faketextrecognizer.h"
#include "presentation/hud.h"
#include "providers/fakeaiserver.h"
#include "support/waitfor.h"

#include <memory>

/// The application on fake platform services, in a temporary home, in English, with a loopback AI server.
class AppTest : public TextAccessTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Builds the controller and runs its launch sequence.
    void launch();
    /// An editor in front whose field holds `text` with `selected` selected.
    std::shared_ptr<platform::FakeTextElement> focusEditor(const QString &text, const QString &selected);
    /// One OpenAI-style row at the loopback server, key account "test" with a key stored.
    ProviderConfig serverRow(const QString &id = QStringLiteral("local")) const;
    void storeKey(const QString &account, const QString &key);
    static Preset preset(const QString &id, const QString &chord, OutputMode::Value output = OutputMode::replace);

    presentation::HUDState &hud() { return presentation::HUD::shared().state(); }
    /// The status menu as lines: "—" for a separator, "title ▸" for a submenu, "(title)" for a disabled item.
    static QStringList lines(const QMenu *menu);
    /// An item's title as the menu shows it.
    static QString shown(const QAction *action);
    static QAction *find(const QMenu *menu, const QString &startOfTitle);

    platform::FakeKeyboardHook hook;
    platform::FakeGlobalHotKey hotKey;
    platform::FakeSystemPermissions permissions;
    platform::FakeSystemSound sound;
    platform::FakeDesktopAppearance desktop;
    platform::FakeMachineCrypto crypto;
    platform::FakeRegionGrab grab;
    platform::FakeTextRecognizer recognizer;
    /// Whether the desktop the application meets shows tray icons.
    bool trayAvailable = true;
    std::unique_ptr<FakeAiServer> server;
    std::unique_ptr<app::AppServices> appServices;
    std::unique_ptr<app::AppController> controller;
};
