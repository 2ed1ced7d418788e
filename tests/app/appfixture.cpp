/*
 * Runs the real application controller against fake platform services and a local AI server, and
 * gives tests ways to stage input and read menus. SetUp prepares permissions and the server, a
 * test then arranges its editor, keys and rows, and launch() wires the fixture's fakes into the
 * controller. Menu helpers compare titles as displayed, so tests need not know about mnemonic
 * markers.
 */
#include "appfixture.h"

#include "model/presetstore.h"
#include "providers/secrets.h"

#include <QMenu>

void AppTest::SetUp()
{
    TextAccessTest::SetUp();
    permissions.accessibility = true;
    // The update checks after launch go nowhere (a closed port) unless a test serves a feed.
    qputenv("TAVRENIX_GATEWAY", "http://127.0.0.1:9");
    server = std::make_unique<FakeAiServer>();
    presentation::HUD::shared().hide();
}

void AppTest::TearDown()
{
    // The controller was built on *appServices, so it goes first, while the services it refers to
    // still exist.
    controller.reset();
    appServices.reset();
    server.reset();
    qunsetenv("TAVRENIX_GATEWAY");
    TextAccessTest::TearDown();
}

void AppTest::launch()
{
    appServices.reset(
        new app::AppServices{hook, hotKey, permissions, sound, desktop, crypto, grab, recognizer, *services, trayAvailable});
    controller = std::make_unique<app::AppController>(*appServices);
    controller->launch();
}

std::shared_ptr<platform::FakeTextElement> AppTest::focusEditor(const QString &text, const QString &selected)
{
    auto element = std::make_shared<platform::FakeTextElement>();
    element->text = text;
    // For "one two" with "two" selected this gives {4, 3}. `selected` must occur in `text`,
    // otherwise the start is -1; its first occurrence is used.
    element->selection = {int(text.indexOf(selected)), int(selected.size())};
    frontmost.set(platform::RunningApp{QStringLiteral("org.example.editor"), QStringLiteral("Editor"), 4242, {}},
                  QStringLiteral("Notes"));
    // The process id must match the frontmost app's above, as it ties the element to that app.
    ax.setApp(4242, {element});
    return element;
}

ProviderConfig AppTest::serverRow(const QString &id) const
{
    ProviderConfig row;
    row.id = id;
    row.kind = ProviderKind::openaiCompatible;
    row.baseURL = server->baseUrl() + QStringLiteral("/v1");
    row.model = QStringLiteral("test-model");
    row.keychainAccount = QStringLiteral("test");
    return row;
}

void AppTest::storeKey(const QString &account, const QString &key)
{
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(Secrets(crypto).setKey(key, account));
}

Preset AppTest::preset(const QString &id, const QString &chord, OutputMode::Value output)
{
    Preset preset;
    preset.id = id;
    preset.name = QStringLiteral("Preset ") + id;
    preset.chord = chord;
    preset.systemPrompt = QStringLiteral("Do ") + id + QLatin1Char('.');
    preset.output = output;
    return preset;
}

QString AppTest::shown(const QAction *action)
{
    // "&&" shows as "&"; a single "&" marks the next letter as a mnemonic and is not shown.
    const QString text = action->text();
    QString visible;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the marker and keeps what follows: "&Open" gives "Open", "A && B" gives "A & B". A
        // trailing "&" stays.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        visible += text[i];
    }
    return visible;
}

QStringList AppTest::lines(const QMenu *menu)
{
    QStringList lines;
    for (const QAction *action : menu->actions()) {
        // The order matters: a disabled submenu is listed with "▸", not in parentheses.
        if (action->isSeparator())
            lines << QStringLiteral("—");
        else if (action->menu())
            lines << shown(action) + QStringLiteral(" ▸");
        else if (!action->isEnabled())
            lines << QLatin1Char('(') + shown(action) + QLatin1Char(')');
        else
            lines << shown(action);
    }
    return lines;
}

QAction *AppTest::find(const QMenu *menu, const QString &startOfTitle)
{
    // The first match in menu order wins; submenus are not searched.
    for (QAction *action : menu->actions()) {
        if (shown(action).startsWith(startOfTitle))
            return action;
    }
    return nullptr;
}
