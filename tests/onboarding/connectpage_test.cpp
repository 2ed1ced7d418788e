#include "design/buttons.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "onboarding/connectpage.h"
#include "providers/providersconfig.h"
#include "providers/subscription.h"
#include "settings/gatewaysignin.h"
#include "settings/keybuttons.h"
#include "settings/settingsstore.h"
#include "support/signinrig.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

using onboarding::ConnectPage;
using onboarding::GatewayServices;
using onboarding::KeyRow;
using onboarding::PickedTemplate;
using settings::GatewaySignIn;

namespace {

QByteArray accountJson(const QString &status, bool paymentFailed)
{
    return QStringLiteral(R"({"email":"me@example.com","name":"","avatar_url":"","plan":"Pro","status":"%1",
        "remaining":120,"monthly_credits":500,"cancel_at_period_end":false,"payment_failed":%2,"tiers":[]})")
        .arg(status, paymentFailed ? QStringLiteral("true") : QStringLiteral("false"))
        .toUtf8();
}

class ConnectPageTest : public TempHomeTest, protected SignInRig {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
        server.route("/v1/me", FakeResponse::body(401, "{}"));
        loadSettings();
        store.setOnApply([this](const Status &) { inUse.load(); });
        signIn.confirmUnasked = [](const QString &) { return false; };
    }
    void TearDown() override
    {
        page.reset();
        TempHomeTest::TearDown();
    }
    ConnectPage &open()
    {
        page = std::make_unique<ConnectPage>(store, GatewayServices{&secrets, &subscription, &signIn}, picked);
        page->resize(640, 520);
        page->show();
        return *page;
    }
    static std::vector<ProviderConfig> onDisk() { return ProvidersConfig::load().providers; }

    std::optional<PickedTemplate> picked;
    std::unique_ptr<ConnectPage> page;
};

TEST_F(ConnectPageTest, TemplateRowAndKeyAreStoredAndOtherEditsStayUnsaved)
{
    ConnectPage &connect = open();
    EXPECT_TRUE(connect.showsHint());
    EXPECT_TRUE(connect.keyRows().isEmpty());
    // Unsaved edits made in the settings window meanwhile.
    const Preset added = store.addPreset();
    store.addBinding();
    const QList<Preset> savedPresets = inUse.all();
    const int savedBindings = int(Config::load().size());

    connect.pick(ProviderTemplate::openAI);
    ASSERT_EQ(connect.keyRows().size(), 1);
    EXPECT_FALSE(connect.showsHint());
    KeyRow *row = connect.keyRows().first();
    EXPECT_EQ(row->statusText(), QStringLiteral("no key yet"));
    EXPECT_FALSE(row->buttons()->saveButton()->isEnabled());
    row->field()->setText(QStringLiteral("   "));
    EXPECT_FALSE(row->buttons()->saveButton()->isEnabled());
    QTest::keyClicks(row->field(), QStringLiteral("  sk-test-123 "));
    ASSERT_TRUE(row->buttons()->saveButton()->isEnabled());
    row->buttons()->saveButton()->click();
    EXPECT_TRUE(row->field()->text().isEmpty());
    EXPECT_EQ(row->statusText(), QStringLiteral("saved, encrypted"));
    const QString id = picked->id;
    EXPECT_EQ(secrets.key(id), QStringLiteral("sk-test-123"));

    ConnectPage::applyProviders(store);
    const std::vector<ProviderConfig> rows = onDisk();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, id);
    EXPECT_EQ(rows[0].keychainAccount, id);
    PresetStore presetsOnDisk;
    presetsOnDisk.load();
    EXPECT_EQ(presetsOnDisk.all(), savedPresets);
    EXPECT_EQ(int(Config::load().size()), savedBindings);
    EXPECT_TRUE(store.isDirty());
    EXPECT_TRUE(std::ranges::any_of(store.presets(), [&](const Preset &p) { return p.id == added.id; }));
    EXPECT_EQ(int(store.bindings().size()), savedBindings + 1);
}

TEST_F(ConnectPageTest, AnotherTemplateReplacesTheRowAndItsKeyAndTheSameOneAddsNothing)
{
    ConnectPage &connect = open();
    connect.pick(ProviderTemplate::openAI);
    const QString first = picked->id;
    connect.keyRows().first()->field()->setText(QStringLiteral("sk-first"));
    connect.keyRows().first()->save();
    ASSERT_TRUE(secrets.key(first));
    connect.pick(ProviderTemplate::gemini);
    EXPECT_FALSE(secrets.key(first));
    ASSERT_EQ(store.providers().providers.size(), 1u);
    EXPECT_EQ(store.providers().providers[0].id, picked->id);
    EXPECT_EQ(store.providers().providers[0].name, ProviderTemplate::row(ProviderTemplate::gemini).name);
    const QString second = picked->id;
    connect.pick(ProviderTemplate::gemini);
    EXPECT_EQ(picked->id, second);
    EXPECT_EQ(store.providers().providers.size(), 1u);
    // The choice outlives the page: coming back shows it and adds nothing.
    page.reset();
    ConnectPage &again = open();
    EXPECT_EQ(again.picker()->selection().toInt(), int(ProviderTemplate::gemini));
    EXPECT_EQ(store.providers().providers.size(), 1u);
}

TEST_F(ConnectPageTest, AKeyThatCannotBeStoredStaysInTheFieldWithTheReason)
{
    // No machine id, so no key to seal the secrets file with.
    crypto.setMachineId(std::nullopt);
    ConnectPage &connect = open();
    connect.pick(ProviderTemplate::anthropic);
    KeyRow *row = connect.keyRows().first();
    row->field()->setText(QStringLiteral("sk-ant-kept"));
    row->save();
    EXPECT_EQ(row->field()->text(), QStringLiteral("sk-ant-kept"));
    EXPECT_FALSE(row->hasKey());
    EXPECT_EQ(row->statusText(), QStringLiteral("couldn't save the key"));
}

TEST_F(ConnectPageTest, NextWithoutChangedRowsWritesNothing)
{
    open();
    ConnectPage::applyProviders(store);
    EXPECT_FALSE(QFile::exists(ProvidersConfig::url() + QStringLiteral(".bak")));
    EXPECT_FALSE(QFile::exists(PresetStore::url() + QStringLiteral(".bak")));
}

TEST_F(ConnectPageTest, TheRowsWithoutAKeyAccountAndTheGatewayRowGetNoKeyRow)
{
    ProvidersConfig providers;
    ProviderConfig keyless = ProviderTemplate::row(ProviderTemplate::custom);
    keyless.id = QStringLiteral("local");
    keyless.keychainAccount.reset();
    providers.providers.push_back(keyless);
    store.setProviders(providers);
    store.ensureSubscriptionProvider();
    ConnectPage &connect = open();
    EXPECT_TRUE(connect.keyRows().isEmpty());
    EXPECT_FALSE(connect.showsHint());
}

TEST_F(ConnectPageTest, SignInThroughTheBrowserTurnsTheCardOn)
{
    ConnectPage &connect = open();
    EXPECT_FALSE(connect.planCard()->isSignedIn());
    ASSERT_TRUE(connect.planCard()->button());
    EXPECT_EQ(connect.planCard()->button()->text(), QStringLiteral("Sign in"));
    connect.planCard()->button()->click();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].host(), Subscription::connectURL().host());

    // The browser's link comes back into the application.
    server.route("/v1/me", FakeResponse::body(200, accountJson(QStringLiteral("trialing"), false)));
    const std::optional<QString> token = GatewaySignIn::tokenIn(QStringLiteral("tavrenix://activate?token=tok-77"));
    ASSERT_TRUE(token);
    signIn.signIn(*token);
    ASSERT_TRUE(waitFor([&] { return connect.planCard()->isSignedIn(); }));
    EXPECT_EQ(connect.planCard()->button(), nullptr);
    EXPECT_EQ(secrets.key(Subscription::managedID), QStringLiteral("tok-77"));
}

TEST_F(ConnectPageTest, TheSignedInCardOffersWhatTheAccountNeeds)
{
    const struct {
        const char *status;
        bool paymentFailed;
        const char *button; // empty: none
    } cases[] = {
        {"active", true, "Update card"},
        {"active", false, ""},
        {"trialing", false, ""},
        {"canceled", false, "Get a plan"},
    };
    ASSERT_TRUE(storeToken());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        server.route("/v1/me", FakeResponse::body(200, accountJson(QString::fromLatin1(c.status), c.paymentFailed)));
        bool done = false;
        subscription.refresh([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        ConnectPage &connect = open();
        ASSERT_TRUE(connect.planCard()->isSignedIn());
        QAbstractButton *button = connect.planCard()->button();
        EXPECT_EQ(button ? button->text() : QString(), QString::fromLatin1(c.button));
        page.reset();
    }
}

TEST_F(ConnectPageTest, AStoredTokenWithAFailingRefreshShowsSignIn)
{
    ASSERT_TRUE(storeToken());
    server.route("/v1/me", FakeResponse::body(500, "{}"));
    bool done = false;
    subscription.refresh([&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    ConnectPage &connect = open();
    EXPECT_FALSE(connect.planCard()->isSignedIn());
    EXPECT_EQ(connect.planCard()->button()->text(), QStringLiteral("Sign in"));
}

TEST_F(ConnectPageTest, Screenshots)
{
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    for (const bool dark : {false, true}) {
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            QApplication::setPalette(design::Palette::qtPalette(dark));
            Language::setResolved(language);
            picked.reset();
            store.reload();
            ConnectPage &connect = open();
            connect.pick(ProviderTemplate::openRouter);
            for (QAbstractButton *button : connect.findChildren<QAbstractButton *>())
                EXPECT_FALSE(button->accessibleName().isEmpty()) << button->text().toStdString();
            ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
            EXPECT_TRUE(connect.grab().save(folder.filePath(
                QStringLiteral("connect-%1-%2.png")
                    .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"),
                         language == Language::english ? QStringLiteral("en") : QStringLiteral("vi")))));
            page.reset();
        }
    }
    QApplication::setPalette(design::Palette::qtPalette(false));
    Language::setResolved(Language::english);
}

} // namespace
