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
#include "platform/userdefaults.h"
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
        TemplateChoice caseChoice;
        onboarding::OnboardingView view(store, permissions, {[] {}, [] {}, [] {}}, caseChoice,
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

/// The connect page inside the onboarding window, walked as a user walks it: picks, keys typed, Later and
/// reopening, the own server, Next.
class ConnectWalkTest : public ConnectPageTest {
protected:
    void TearDown() override
    {
        walk.reset();
        ConnectPageTest::TearDown();
    }

    enum class Act {
        pick,        // clicks the template
        pickShown,   // picks the template unless the page already shows it picked
        typeKey,     // types `text` in the key row of the picked template and saves it
        useServer,   // fills the own-server form with `text` as its key and clicks "Use this server"
        later,
        reopen,
        close,       // the window manager's close button
        next,
    };
    struct Step {
        Act act;
        ProviderTemplate::Value from = ProviderTemplate::openAI;
        QString text = {};
    };
    struct Case {
        const char *name;
        QList<Step> steps;
        QStringList rows;          // the names of the store's rows at the end, in order
        QString serverStatus = {}; // what the own-server form says at the end, when one shows
        bool keysRefused = false;  // the key store cannot write: this machine has no id to seal it with
    };

    void show()
    {
        if (!walk) {
            walk = std::make_unique<onboarding::OnboardingWindow>(store, permissions);
            walk->gateway = {keys, &subscription, &signIn};
            platform::UserDefaults::setValue(platform::DefaultsKey::onboardingResumeStep,
                                             int(onboarding::OnboardingState::source));
        }
        walk->show();
    }
    ConnectPage *connect() const
    {
        return walk->view() ? qobject_cast<ConnectPage *>(walk->view()->currentPage()) : nullptr;
    }
    static int indexOf(ProviderTemplate::Value from)
    {
        const QList<ProviderTemplate::Value> order{ProviderTemplate::openAI, ProviderTemplate::gemini,
                                                   ProviderTemplate::anthropic, ProviderTemplate::openRouter,
                                                   ProviderTemplate::custom};
        return int(order.indexOf(from));
    }
    static QString nameOf(ProviderTemplate::Value from) { return ProviderTemplate::row(from).name; }

    void run(const Step &step)
    {
        ConnectPage *page = connect();
        switch (step.act) {
        case Act::pick:
            page->picker()->clickItem(indexOf(step.from));
            break;
        case Act::pickShown:
            if (page->picker()->selection() != QVariant(int(step.from)))
                page->picker()->clickItem(indexOf(step.from));
            break;
        case Act::typeKey: {
            // In the entry the pick just made, the last one.
            ASSERT_FALSE(page->keyRows().isEmpty());
            KeyRow *row = page->keyRows().last();
            QTest::keyClicks(row->field(), step.text);
            row->buttons()->saveButton()->click();
            typed.append({store.providers().providers.back(), step.text});
            break;
        }
        case Act::useServer: {
            ServerForm *form = page->serverForm();
            ASSERT_TRUE(form);
            form->address()->setText(QStringLiteral("http://127.0.0.1:11434/v1"));
            form->model()->setText(QStringLiteral("qwen3:8b"));
            form->key()->setText(step.text);
            form->useButton()->click();
            // The id a kept server gets is the one its key was typed for.
            if (!store.providers().providers.empty())
                typed.append({store.providers().providers.back(), step.text});
            break;
        }
        case Act::later:
            walk->view()->laterButton()->click();
            break;
        case Act::close:
            walk->window()->close();
            break;
        case Act::reopen:
            show();
            break;
        case Act::next:
            walk->view()->nextButton()->click();
            ASSERT_TRUE(waitFor([] {
                return onboarding::OnboardingState::shared().page() == onboarding::OnboardingState::role;
            }));
            break;
        }
    }

    platform::FakeSystemPermissions permissions;
    platform::FakeMachineCrypto withoutMachineId{std::nullopt};
    Secrets refusing{withoutMachineId};
    Secrets *keys = &secrets;
    std::unique_ptr<onboarding::OnboardingWindow> walk;
    // Each key typed, with the row it was typed for: the one the pick added last.
    struct Typed {
        ProviderConfig row;
        QString key;
    };
    QList<Typed> typed;
};

TEST_F(ConnectWalkTest, EveryKeyStaysWithTheRowItWasTypedFor)
{
    permissions.accessibility = true;
    using T = ProviderTemplate;
    const QList<Case> cases{
        {"A, B with a key, A",
         {{Act::pick, T::openAI}, {Act::pick, T::gemini}, {Act::typeKey, T::gemini, "key-gemini"},
          {Act::pick, T::openAI}, {Act::next}},
         {nameOf(T::openAI)}},
        {"A with a key, Later, reopen, A",
         {{Act::pick, T::openAI}, {Act::typeKey, T::openAI, "key-openai"}, {Act::later}, {Act::reopen},
          {Act::pickShown, T::openAI}, {Act::next}},
         {nameOf(T::openAI)}},
        {"A with a key, Later, reopen, B with a key",
         {{Act::pick, T::openAI}, {Act::typeKey, T::openAI, "key-openai"}, {Act::later}, {Act::reopen},
          {Act::pickShown, T::gemini}, {Act::typeKey, T::gemini, "key-gemini"}, {Act::next}},
         {nameOf(T::gemini)}},
        {"A with a key, B, closed",
         {{Act::pick, T::openAI}, {Act::typeKey, T::openAI, "key-openai"}, {Act::pick, T::gemini}, {Act::close}},
         {nameOf(T::gemini)}},
        {"own server whose key store refuses the key",
         {{Act::pick, T::custom}, {Act::useServer, T::custom, "sk-local"}},
         {},
         "couldn't save the key",
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        walk.reset();
        typed.clear();
        keys = c.keysRefused ? &refusing : &secrets;
        QFile::remove(ProvidersConfig::url());
        QFile::remove(Secrets::url());
        store.reload();
        show();
        for (const Step &step : c.steps)
            ASSERT_NO_FATAL_FAILURE(run(step));

        const std::vector<ProviderConfig> rows = store.providers().providers;
        QStringList names;
        for (const ProviderConfig &row : rows)
            names << row.name;
        EXPECT_EQ(names, c.rows);
        // Every row's key name holds the key typed for that row and no other.
        const auto sameRow = [](const ProviderConfig &a, const ProviderConfig &b) {
            return a.id == b.id && a.name == b.name;
        };
        for (const ProviderConfig &row : rows) {
            const auto mine = std::ranges::find_if(typed, [&](const Typed &t) { return sameRow(t.row, row); });
            const std::optional<QString> expected = mine == typed.end() ? std::nullopt : std::optional(mine->key);
            EXPECT_EQ(row.keychainAccount ? keys->key(*row.keychainAccount) : std::nullopt, expected)
                << (row.name + QLatin1Char(' ') + row.id).toStdString();
        }
        // The keys of rows given up are gone.
        for (const Typed &t : typed) {
            if (std::ranges::none_of(rows, [&](const ProviderConfig &row) { return row.id == t.row.id; })) {
                EXPECT_FALSE(keys->key(t.row.id)) << (t.row.name + QLatin1Char(' ') + t.row.id).toStdString();
            }
        }
        if (!c.serverStatus.isEmpty()) {
            ASSERT_TRUE(connect() && connect()->serverForm());
            EXPECT_EQ(connect()->serverForm()->statusText(), c.serverStatus);
        }
    }
}

TEST_F(ConnectWalkTest, TheOwnServerFormFitsTheWindowInEveryLanguageAndAppearance)
{
    permissions.accessibility = true;
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    for (const bool dark : {false, true}) {
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            const QString variant = QStringLiteral("%1-%2").arg(
                dark ? QStringLiteral("dark") : QStringLiteral("light"),
                language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
            SCOPED_TRACE(variant.toStdString());
            QApplication::setPalette(design::Palette::qtPalette(dark));
            Language::setResolved(language);
            walk.reset();
            store.reload();
            show();
            run({Act::pick, ProviderTemplate::custom});
            ServerForm *form = connect()->serverForm();
            form->address()->setText(QStringLiteral("http://127.0.0.1:11434/v1"));
            form->model()->setText(QStringLiteral("qwen3:8b"));
            form->key()->setText(QStringLiteral("sk-local-key"));
            ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
            // Every control of the form at its full height, inside the page.
            QWidget *page = connect();
            for (QWidget *control : QList<QWidget *>{form->address(), form->model(), form->key(), form->useButton()}) {
                EXPECT_GE(control->height(), control->sizeHint().height()) << control->accessibleName().toStdString();
                const QRect inPage(control->mapTo(page, QPoint(0, 0)), control->size());
                EXPECT_TRUE(page->contentsRect().contains(inPage)) << control->accessibleName().toStdString();
            }
            EXPECT_TRUE(walk->window()->grab().save(folder.filePath(QStringLiteral("connect-server-window-%1.png").arg(variant))));
        }
    }
    QApplication::setPalette(design::Palette::qtPalette(false));
    Language::setResolved(Language::english);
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
