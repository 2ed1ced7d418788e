#include "design/buttons.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/config.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "onboarding/connectpage.h"
#include "onboarding/onboardingstate.h"
#include "onboarding/onboardingview.h"
#include "onboarding/onboardingwindow.h"
#include "onboarding/templatechoice.h"
#include "platform/fake/fakesystempermissions.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"
#include "providers/subscription.h"
#include "settings/plan/gatewaysignin.h"
#include "settings/providers/keybuttons.h"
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
using onboarding::ServerForm;
using onboarding::TemplateChoice;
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
        page = std::make_unique<ConnectPage>(store, GatewayServices{&secrets, &subscription, &signIn}, choice);
        page->resize(640, 520);
        page->show();
        return *page;
    }
    static std::vector<ProviderConfig> onDisk() { return ProvidersConfig::load().providers; }

    /// Next on the page as the onboarding runs it.
    void next()
    {
        ConnectPage::applyProviders(store);
        choice.confirm(store, secrets);
    }

    TemplateChoice choice;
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
    const QString id = choice.rowId();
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

TEST_F(ConnectPageTest, AnotherTemplateSetsTheRowAsideAndOnlyNextLetsGoOfItsKey)
{
    ConnectPage &connect = open();
    connect.pick(ProviderTemplate::openAI);
    const QString first = choice.rowId();
    connect.keyRows().first()->field()->setText(QStringLiteral("sk-first"));
    connect.keyRows().first()->save();
    ASSERT_TRUE(secrets.key(first));
    connect.pick(ProviderTemplate::gemini);
    // Not confirmed yet: the key stays, and picking OpenAI again brings its row back with it.
    EXPECT_EQ(secrets.key(first), QStringLiteral("sk-first"));
    ASSERT_EQ(store.providers().providers.size(), 1u);
    const QString second = choice.rowId();
    EXPECT_NE(second, first);
    EXPECT_EQ(store.providers().providers[0].name, ProviderTemplate::row(ProviderTemplate::gemini).name);
    connect.pick(ProviderTemplate::openAI);
    ASSERT_EQ(store.providers().providers.size(), 1u);
    EXPECT_EQ(store.providers().providers[0].id, first);
    EXPECT_EQ(connect.keyRows().first()->statusText(), QStringLiteral("saved, encrypted"));

    // Gemini confirmed by Next: OpenAI's row and key are gone.
    connect.pick(ProviderTemplate::gemini);
    EXPECT_EQ(choice.rowId(), second);
    next();
    EXPECT_FALSE(secrets.key(first));
    ASSERT_EQ(ProvidersConfig::load().providers.size(), 1u);
    EXPECT_EQ(ProvidersConfig::load().providers[0].id, second);
    // The choice outlives the page: coming back shows it and adds nothing.
    page.reset();
    ConnectPage &again = open();
    EXPECT_EQ(again.picker()->selection().toInt(), int(ProviderTemplate::gemini));
    EXPECT_EQ(store.providers().providers.size(), 1u);
}

TEST_F(ConnectPageTest, ClickingThePickedTemplateAgainUnpicksIt)
{
    ConnectPage &connect = open();
    connect.picker()->clickItem(0);
    ASSERT_EQ(choice.picked(), ProviderTemplate::openAI);
    const QString id = choice.rowId();
    connect.keyRows().first()->field()->setText(QStringLiteral("sk-kept"));
    connect.keyRows().first()->save();
    connect.picker()->clickItem(0);
    EXPECT_FALSE(choice.picked());
    EXPECT_FALSE(connect.picker()->selection().isValid());
    EXPECT_TRUE(store.providers().providers.empty());
    EXPECT_TRUE(connect.keyRows().isEmpty());
    EXPECT_TRUE(connect.showsHint());
    EXPECT_TRUE(secrets.key(id));
    next();
    EXPECT_FALSE(secrets.key(id));
}

TEST_F(ConnectPageTest, AServerGivenByItsAddressIsUsedWithoutAKey)
{
    ConnectPage &connect = open();
    connect.pick(ProviderTemplate::custom);
    ServerForm *form = connect.serverForm();
    ASSERT_TRUE(form);
    EXPECT_FALSE(connect.showsHint());
    // Nothing is added before the address is given.
    EXPECT_TRUE(store.providers().providers.empty());
    const struct {
        const char *address;
        bool used;
    } addresses[] = {{"", false}, {"127.0.0.1:8080", false}, {"ftp://127.0.0.1/v1", false},
                     {"http://", false}, {"http://127.0.0.1:8080/v1/", true}};
    for (const auto &a : addresses) {
        form = connect.serverForm();
        form->address()->setText(QString::fromLatin1(a.address));
        form->model()->setText(QStringLiteral("local-model"));
        QTest::keyClick(form->address(), Qt::Key_Return);
        EXPECT_EQ(store.providers().providers.size(), a.used ? 1u : 0u) << a.address;
        ASSERT_TRUE(waitFor([&] { return connect.serverForm() != nullptr; }));
        EXPECT_EQ(connect.serverForm()->statusText(), a.used ? QStringLiteral("saved, no key needed")
                                                             : QStringLiteral("not an http:// address"))
            << a.address;
    }
    const ProviderConfig row = store.providers().providers.at(0);
    EXPECT_EQ(row.baseURL, QStringLiteral("http://127.0.0.1:8080/v1"));
    EXPECT_EQ(row.model, QStringLiteral("local-model"));
    EXPECT_EQ(row.name, QStringLiteral("127.0.0.1:8080"));
    EXPECT_EQ(row.kind, ProviderKind::openaiCompatible);
    EXPECT_FALSE(row.keychainAccount);
    EXPECT_TRUE(connect.keyRows().isEmpty());
    next();
    ASSERT_EQ(ProvidersConfig::load().providers.size(), 1u);
    EXPECT_TRUE(onboarding::OnboardingWindow::hasUsableProvider(ProvidersConfig::load(), secrets));

    // A key given later is stored under the row's own name and sent from then on.
    form = connect.serverForm();
    form->key()->setText(QStringLiteral(" sk-local "));
    form->useButton()->click();
    EXPECT_EQ(store.providers().providers.at(0).keychainAccount, row.id);
    EXPECT_EQ(secrets.key(row.id), QStringLiteral("sk-local"));
    ASSERT_TRUE(waitFor([&] { return connect.serverForm() != nullptr; }));
    EXPECT_EQ(connect.serverForm()->statusText(), QStringLiteral("saved, encrypted"));
    EXPECT_TRUE(connect.serverForm()->key()->text().isEmpty());
    EXPECT_EQ(connect.serverForm()->address()->text(), QStringLiteral("http://127.0.0.1:8080/v1"));
}

TEST_F(ConnectPageTest, ReturnInTheKeyFieldSavesTheKeyAndStaysOnThePage)
{
    platform::FakeSystemPermissions permissions;
    permissions.accessibility = true;
    for (const bool sealable : {false, true}) {
        SCOPED_TRACE(sealable);
        // Without a machine id the secrets file cannot be sealed and the save fails.
        platform::FakeMachineCrypto caseCrypto(sealable ? std::optional(QByteArray("machine")) : std::nullopt);
        Secrets caseSecrets(caseCrypto);
        onboarding::OnboardingState::shared().setPage(onboarding::OnboardingState::source);
        onboarding::OnboardingView view(store, permissions, {[] {}, [] {}, [] {}},
                                        GatewayServices{&caseSecrets, &subscription, &signIn});
        view.resize(720, 540);
        view.show();
        auto *connect = qobject_cast<ConnectPage *>(view.currentPage());
        ASSERT_TRUE(connect);
        connect->pick(ProviderTemplate::openAI);
        const QString id = store.providers().providers.at(0).id;
        KeyRow *row = connect->keyRows().first();
        row->field()->setFocus();
        row->field()->setText(QStringLiteral("sk-typed"));
        QTest::keyClick(row->field(), Qt::Key_Return);
        // A Next would move on at the next turn of the event loop.
        QApplication::processEvents();
        EXPECT_EQ(onboarding::OnboardingState::shared().page(), onboarding::OnboardingState::source);
        ASSERT_EQ(view.currentPage(), connect);
        ASSERT_EQ(connect->keyRows().size(), 1);
        EXPECT_EQ(connect->keyRows().first(), row);
        EXPECT_EQ(row->field()->text(), sealable ? QString() : QStringLiteral("sk-typed"));
        EXPECT_EQ(row->statusText(), sealable ? QStringLiteral("saved, encrypted") : QStringLiteral("couldn't save the key"));
        EXPECT_EQ(caseSecrets.key(id), sealable ? std::optional(QStringLiteral("sk-typed")) : std::nullopt);
        // Nothing was written by a Next.
        EXPECT_TRUE(ProvidersConfig::load().providers.empty());
        store.reload();
    }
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
            choice = TemplateChoice();
            store.reload();
            ConnectPage &connect = open();
            connect.pick(ProviderTemplate::openRouter);
            for (QAbstractButton *button : connect.findChildren<QAbstractButton *>())
                EXPECT_FALSE(button->accessibleName().isEmpty()) << button->text().toStdString();
            const QString variant = QStringLiteral("%1-%2.png").arg(
                dark ? QStringLiteral("dark") : QStringLiteral("light"),
                language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
            ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
            EXPECT_TRUE(connect.grab().save(folder.filePath(QStringLiteral("connect-") + variant)));
            connect.pick(ProviderTemplate::custom);
            connect.serverForm()->address()->setText(QStringLiteral("http://127.0.0.1:11434/v1"));
            connect.serverForm()->model()->setText(QStringLiteral("qwen3:8b"));
            connect.serverForm()->useButton()->click();
            ASSERT_TRUE(waitFor([&] { return connect.serverForm() && design::Motion::isSettled(); }));
            EXPECT_TRUE(connect.grab().save(folder.filePath(QStringLiteral("connect-server-") + variant)));
            page.reset();
        }
    }
    QApplication::setPalette(design::Palette::qtPalette(false));
    Language::setResolved(Language::english);
}

} // namespace
