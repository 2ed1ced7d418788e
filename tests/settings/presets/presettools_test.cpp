// The preset editor's test run, script API card and model picker, against loopback AI servers.
#include "design/appearancecontroller.h"
#include "design/codeeditor.h"
#include "design/containers.h"
#include "design/keyboardfocus.h"
#include "design/motion.h"
#include "design/popover.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakedesktopappearance.h"
#include "platform/fake/fakemachinecrypto.h"
#include "providers/fakeaiserver.h"
#include "providers/modelcatalog.h"
#include "providers/presetrequest.h"
#include "providers/providerrunner.h"
#include "providers/secrets.h"
#include "script/scriptrunner.h"
#include "settings/listpieces.h"
#include "settings/modelfield.h"
#include "settings/presets/presetdetail.h"
#include "settings/presets/presettestcard.h"
#include "settings/presets/scriptapicard.h"
#include "settings/providers/providerdetail.h"
#include "settings/settingsnav.h"
#include "settings/settingsstore.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;
using settings::ModelField;
using settings::ModelList;
using settings::PresetTestCard;
using settings::ScriptAPICard;

namespace {

// Runs the editor's test card, script API card and model picker in this process, with one loopback
// server playing the AI providers. The fixture's rows a and b have their own paths on that server,
// so a test can script each row's answer and count its requests separately. Cards made by card()
// share the fixture's runner and work on its sample string, which a test may change before making
// a card or see changed by the card's editor. Most waits watch the widget's own state, and
// streamed answers can be held back until release() so that a half-finished run can be examined.
class PresetToolsTest : public TempHomeTest {
protected:
    void TearDown() override
    {
        // The language is process-wide and some tests end in Vietnamese, so it is put back for the
        // tests that follow.
        Language::setResolved(Language::english);
        TempHomeTest::TearDown();
    }

    /// An OpenAI-style row served under /<id>/chat/completions.
    ProviderConfig row(const QString &id, ProviderKind kind = ProviderKind::openaiCompatible) const
    {
        // For "a" this gives the name "A", the model "model-a" and a base URL ending in /a. The
        // upper-case names are what the chain label shows as "A → B".
        ProviderConfig r;
        r.id = id;
        r.name = id.toUpper();
        r.kind = kind;
        r.baseURL = server.baseUrl() + QLatin1Char('/') + id;
        r.model = QStringLiteral("model-") + id;
        return r;
    }
    // This has to agree with the base URL from row(): the runner adds /chat/completions to it, so
    // row a is asked at /a/chat/completions.
    static QByteArray path(const QString &id) { return '/' + id.toUtf8() + "/chat/completions"; }

    // An empty chain leaves the preset's own default in place, and the card then goes through all
    // configured rows in order. The name and the instruction are compared literally in later
    // tests.
    Preset aiPreset(QStringList chain) const
    {
        Preset preset;
        preset.id = QStringLiteral("p");
        preset.name = QStringLiteral("Fix");
        preset.systemPrompt = QStringLiteral("Do fix.");
        preset.maxTokens = 100;
        preset.effort = QStringLiteral("low");
        if (!chain.isEmpty())
            preset.providerChain = chain;
        return preset;
    }
    // The AI fields stay filled in, so a preset with an empty script still has instructions to
    // run.
    Preset scriptPreset(const QString &script) const
    {
        Preset preset = aiPreset({});
        preset.script = script;
        return preset;
    }
    // The card works on the fixture's sample and providers, so both must be set up before this
    // call. The five-second deadline keeps a stuck script from holding up the test.
    std::unique_ptr<PresetTestCard> card(const Preset &preset)
    {
        auto made = std::make_unique<PresetTestCard>(preset, providers, sample, &runner);
        made->setScriptDeadline(5s);
        return made;
    }
    /// Runs to the end and says whether it ended.
    static bool runToEnd(PresetTestCard &card)
    {
        // True means only that the card is no longer running. A run that failed also gives true,
        // and so does one that never started, so callers check the outcome themselves.
        card.run();
        return waitFor([&] { return !card.isRunning(); });
    }

    // The order of these members matters. providers calls row(), which asks server for its base
    // URL, so server must already exist; secrets needs crypto, and runner needs network and
    // secrets.
    FakeAiServer server;
    QNetworkAccessManager network;
    platform::FakeMachineCrypto crypto;
    Secrets secrets{crypto};
    ProviderRunner runner{network, secrets, {5s, 60s}};
    ProvidersConfig providers{{row("a"), row("b")}};
    QString sample = QStringLiteral(" hi ");
};

// A complete answer with nothing held back: one delta for each piece, then the stop reason and the
// end marker. With no pieces it is a finished answer without text.
FakeResponse stream(const QStringList &pieces)
{
    FakeResponse response;
    for (const QString &piece : pieces)
        response.then(fakeai::openAIDelta(piece));
    response.then(fakeai::openAIFinish(QStringLiteral("stop"))).then(fakeai::done());
    return response;
}

TEST_F(PresetToolsTest, StreamedTextGrowsThenTheWholeAnswerStands)
{
    // The second piece waits for release(), so the card stays at "Hel" for as long as the checks
    // need and the test does not race the stream.
    server.route(path("a"), FakeResponse()
                                .then(fakeai::openAIDelta(QStringLiteral("Hel")))
                                .thenWhenReleased(fakeai::openAIDelta(QStringLiteral("lo")))
                                .then(fakeai::openAIFinish(QStringLiteral("stop")))
                                .then(fakeai::done()));
    auto test = card(aiPreset({}));
    EXPECT_EQ(test->chainLabel()->text(), QStringLiteral("A → B"));
    test->run();
    // Checked straight after run(), before the first piece is waited for: the placeholder stands
    // where the answer will grow, and the button has turned into Cancel.
    EXPECT_EQ(test->outputText(), QStringLiteral("running…"));
    EXPECT_EQ(test->button()->text(), QStringLiteral("Cancel"));
    ASSERT_TRUE(waitFor([&] { return test->outputText() == QStringLiteral("Hel"); }));
    EXPECT_TRUE(test->isRunning());
    server.release();
    ASSERT_TRUE(waitFor([&] { return !test->isRunning(); }));
    EXPECT_EQ(test->outputText(), QStringLiteral("Hello"));
    EXPECT_FALSE(test->hasFailed());
    EXPECT_EQ(test->button()->text(), QStringLiteral("Test"));

    // The same request a real run makes: the shared guard, the sample untrimmed inside the tags.
    const QJsonArray messages = server.requests().last().json()[QStringLiteral("messages")].toArray();
    // The instruction and the guard are joined by a blank line in the first message. The sample "
    // hi " keeps both its blanks in the second.
    EXPECT_EQ(messages[0][QStringLiteral("content")].toString(), QStringLiteral("Do fix.\n\n") + promptGuard());
    EXPECT_EQ(messages[1][QStringLiteral("content")].toString(), QStringLiteral("<text> hi </text>"));
}

TEST_F(PresetToolsTest, FailureShowsTheRunnersMessageAndFallbackTakesTheNextRow)
{
    server.route(path("a"), FakeResponse::body(401, R"({"error":{"message":"bad key"}})"));
    auto test = card(aiPreset({QStringLiteral("a")}));
    ASSERT_TRUE(runToEnd(*test));
    EXPECT_TRUE(test->hasFailed());
    // The expected text is built from the status alone, so the "bad key" in the server's body is
    // no part of it.
    EXPECT_EQ(test->outputText(), ProviderError::http(401, {}).errorDescription());

    // A new run clears the warning at once.
    test->run();
    EXPECT_FALSE(test->hasFailed());
    ASSERT_TRUE(waitFor([&] { return !test->isRunning(); }));

    // Only b gets a good answer. The chain A → B tries a first, which fails, and the text of b
    // then stands without a warning.
    server.route(path("b"), stream({QStringLiteral("from b")}));
    auto chain = card(aiPreset({}));
    ASSERT_TRUE(runToEnd(*chain));
    EXPECT_FALSE(chain->hasFailed());
    EXPECT_EQ(chain->outputText(), QStringLiteral("from b"));
    EXPECT_EQ(server.count(path("b")), 1);

    // Emptied before the card is made: with no row to try, the label is blank and the run ends
    // with an error of its own instead of waiting.
    providers.providers.clear();
    auto none = card(aiPreset({}));
    EXPECT_EQ(none->chainLabel()->text(), QString());
    ASSERT_TRUE(runToEnd(*none));
    EXPECT_TRUE(none->hasFailed());
    EXPECT_EQ(none->outputText(), ProviderError::noProviders().errorDescription());
}

TEST_F(PresetToolsTest, CancelKeepsTheStreamedPartAndTriesNoFurtherRow)
{
    // The connection stays open after "Hel", so this run cannot finish by itself and only cancel()
    // can end it.
    server.route(path("a"), FakeResponse().then(fakeai::openAIDelta(QStringLiteral("Hel"))).ending(FakeResponse::End::hang));
    server.route(path("b"), stream({QStringLiteral("never")}));
    auto test = card(aiPreset({}));
    test->run();
    ASSERT_TRUE(waitFor([&] { return test->outputText() == QStringLiteral("Hel"); }));
    test->cancel();
    // There is no wait here: cancel() must have stopped the run by the time it returns. The part
    // already received stays, and stopping is not shown as a failure.
    EXPECT_FALSE(test->isRunning());
    EXPECT_EQ(test->outputText(), QStringLiteral("Hel"));
    EXPECT_FALSE(test->hasFailed());
    // A later run on the same card is unaffected by the stopped one.
    server.route(path("a"), stream({QStringLiteral("again")}));
    ASSERT_TRUE(runToEnd(*test));
    EXPECT_EQ(test->outputText(), QStringLiteral("again"));
    // Counted over both runs. Had the cancelled run been taken for a failed row, the chain would
    // have gone on to b.
    EXPECT_EQ(server.count(path("b")), 0);
}

TEST_F(PresetToolsTest, ClosingTheCardMidStreamStopsTheRun)
{
    server.route(path("a"), FakeResponse()
                                .then(fakeai::openAIDelta(QStringLiteral("Hel")))
                                .thenWhenReleased(fakeai::openAIDelta(QStringLiteral("lo")))
                                .then(fakeai::openAIFinish(QStringLiteral("stop")))
                                .then(fakeai::done()));
    server.route(path("b"), stream({QStringLiteral("b")}));
    auto test = card(aiPreset({QStringLiteral("a")}));
    test->run();
    ASSERT_TRUE(waitFor([&] { return test->outputText() == QStringLiteral("Hel"); }));
    // The card goes while its answer is half delivered, and release() then sends the rest to a run
    // whose card no longer exists. The runner is the fixture's and lives on for the next card.
    test.reset();
    server.release();
    // Whatever the closed card's run would still have received has passed through the loop by the time a
    // later run on another card ends.
    auto later = card(aiPreset({QStringLiteral("b")}));
    ASSERT_TRUE(runToEnd(*later));
    EXPECT_EQ(later->outputText(), QStringLiteral("b"));
}

TEST_F(PresetToolsTest, ScriptRunsShowConsoleLinesThenTheResultOrTheError)
{
    // For a script that succeeds, output is the whole text expected. For one that fails it is only
    // the beginning, as the error text follows.
    struct Case {
        QString script;
        QString output;
        bool failed;
    };
    // In the first case each console call gives one line with its arguments joined by a blank, and
    // the result comes last: " hi " trimmed and upper-cased is "HI". "Fix" is the name aiPreset()
    // gives. The second case shows that an empty result is a success and not an error.
    const Case cases[] = {
        {"function process(input, ctx) { console.log('one', 1); console.log(ctx.getApp(), ctx.getPreset());"
         " return input.trim().toUpperCase(); }",
         "one 1\napp.tavrenix Fix\nHI", false},
        {"function process(input) { return ''; }", "", false},
        {"function process(input) { console.log('before'); throw new Error('broke'); }", "before\n", true},
    };
    for (const Case &c : cases) {
        auto test = card(scriptPreset(c.script));
        EXPECT_EQ(test->chainLabel()->text(), QStringLiteral("JavaScript"));
        ASSERT_TRUE(runToEnd(*test));
        EXPECT_EQ(test->hasFailed(), c.failed) << c.script.toStdString();
        // The wording around the thrown message is left open: the console line must come first and
        // "broke" must appear somewhere.
        if (c.failed)
            EXPECT_TRUE(test->outputText().startsWith(c.output) && test->outputText().contains(QStringLiteral("broke")))
                << test->outputText().toStdString();
        else
            EXPECT_EQ(test->outputText(), c.output);
    }
    // Scripts run locally, so none of the cases above may have reached a provider.
    EXPECT_EQ(server.requests().size(), 0);

    // An empty script is no script: the preset runs as instructions.
    Preset empty = scriptPreset(QString());
    EXPECT_EQ(card(empty)->chainLabel()->text(), QStringLiteral("A → B"));
}

TEST_F(PresetToolsTest, ChattyScriptsAreCappedAndRunawayOnesEndAtTheirDeadline)
{
    auto chatty = card(scriptPreset("function process(input) { for (let i = 0; i < 5000; ++i) console.log('line ' + i);"
                                    " return 'done'; }"));
    ASSERT_TRUE(runToEnd(*chatty));
    const QStringList lines = chatty->outputText().split(QLatin1Char('\n'));
    // The script logs 5000 lines. The last line shown is the result, so maxLines + 1 lines are
    // left before it, however much was logged.
    EXPECT_EQ(lines.size(), script::ScriptLog::maxLines + 2);
    EXPECT_EQ(lines.last(), QStringLiteral("done"));

    auto runaway = card(scriptPreset("function process(input) { for (;;) {} }"));
    // This replaces the five seconds set by card(). The loop never gives control back, so nothing
    // but the deadline can end the script.
    runaway->setScriptDeadline(1s);
    ASSERT_TRUE(runToEnd(*runaway));
    EXPECT_TRUE(runaway->hasFailed());
    EXPECT_FALSE(runaway->outputText().isEmpty());
}

TEST_F(PresetToolsTest, CancelledScriptShowsNothingLater)
{
    // The promise settles after 200 ms, well after the cancel() that follows run() directly.
    auto test = card(scriptPreset("function process(input) { return new Promise(r => setTimeout(() => r('late'), 200)); }"));
    test->run();
    test->cancel();
    EXPECT_FALSE(test->isRunning());
    // The stopped run reports on another thread; a run started after it is the one that shows.
    sample = QStringLiteral("x");
    auto quick = card(scriptPreset("function process(input) { return 'quick'; }"));
    ASSERT_TRUE(runToEnd(*quick));
    // Both checks look at the cancelled card after the event loop has turned for the second run:
    // neither a result nor an error may have been written to it.
    EXPECT_EQ(test->outputText(), QString());
    EXPECT_FALSE(test->hasFailed());
}

TEST_F(PresetToolsTest, BlankSampleCannotRun)
{
    // Spaces, a line break and a tab are not empty but hold no text. The sample is set before the
    // card is made, so the button must be disabled from the start.
    sample = QStringLiteral(" \n\t ");
    auto test = card(aiPreset({}));
    EXPECT_FALSE(test->button()->isEnabled());
    // run() refuses a blank sample itself and does not rely on the disabled button.
    test->run();
    EXPECT_FALSE(test->isRunning());
    // Typing takes effect at once: the button is enabled without a wait, and the text lands in the
    // fixture's sample, which the card shares.
    test->sampleEditor()->textEdit()->setPlainText(QStringLiteral("word"));
    EXPECT_TRUE(test->button()->isEnabled());
    EXPECT_EQ(sample, QStringLiteral("word"));
}

TEST_F(PresetToolsTest, APICardCopiesThePromptExactly)
{
    for (const Language::Value language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        platform::FakeClipboard clipboard;
        // With known text on the clipboard beforehand, the comparison below can only hold if the
        // click replaced it.
        clipboard.setText(QStringLiteral("before"));
        ScriptAPICard apiCard(&clipboard);
        EXPECT_EQ(apiCard.introCopyButton()->text(), QStringLiteral("Copy AI"));
        QTest::mouseClick(apiCard.introCopyButton(), Qt::LeftButton);
        // The prompt follows the resolved language, so it is compared in the language the card was
        // built in. The heading checked next proves that the two prompts really differ.
        EXPECT_EQ(clipboard.text(), script::ScriptRunner::aiPrompt());
        EXPECT_TRUE(clipboard.text()->contains(language == Language::english ? QStringLiteral("REQUIRED SHAPE:")
                                                                             : QStringLiteral("KHUÔN BẮT BUỘC:")));
        EXPECT_EQ(apiCard.introCopyButton()->text(),
                  language == Language::english ? QStringLiteral("Copied") : QStringLiteral("Đã copy"));
        // The confirmation is temporary: the label goes back by itself. "Copy AI" is the same in
        // both languages, while the confirmation is translated.
        ASSERT_TRUE(waitFor([&] { return apiCard.introCopyButton()->text() == QStringLiteral("Copy AI"); }));
        EXPECT_FALSE(apiCard.isReading());
        apiCard.readingLink()->click();
        EXPECT_TRUE(apiCard.isReading());
    }
}

// The reference shows the code words of its notes in the code font, without the backticks that mark them in
// the prompt, in both languages; the prompt keeps them.
TEST_F(PresetToolsTest, TheAPIReferenceShowsCodeWordsWithoutBackticks)
{
    for (const Language::Value language : {Language::english, Language::vietnamese}) {
        Language::setResolved(language);
        platform::FakeClipboard clipboard;
        ScriptAPICard apiCard(&clipboard);
        apiCard.showReference();
        const QString shown = language == Language::english ? QStringLiteral("function or async function")
                                                            : QStringLiteral("function hay async function");
        bool found = false;
        for (QLabel *label : apiCard.findChildren<QLabel *>()) {
            // The accessible name is compared because it is the text as read, where the label's
            // own text may carry markup for the code font.
            const QString read = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
            EXPECT_FALSE(read.contains(QLatin1Char('`'))) << read.toStdString();
            // No label may show a backtick, but one label with the phrase is enough. This second
            // check keeps the test from passing on a page with no notes at all.
            found = found || read.contains(shown);
        }
        EXPECT_TRUE(found) << shown.toStdString();
        EXPECT_TRUE(script::ScriptRunner::aiPrompt().contains(QStringLiteral("`async function`")));
    }
    Language::setResolved(Language::english);
}

TEST_F(PresetToolsTest, TheAPICardIsReadFromTheKeyboard)
{
    design::installKeyboardFocus();
    platform::FakeClipboard clipboard;
    QWidget window;
    // Low on the screen, where the intro fits below the button and the taller reference does not.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The window's top is 420 pixels above the bottom of the usable screen, so the popover has to
    // find new room when its content grows.
    window.setGeometry(screen.left(), screen.bottom() - 420, 700, 200);
    auto *anchor = new QPushButton(QStringLiteral("API"), &window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The QPointer turns null when the popover is deleted, which is how the end of the test sees
    // it close.
    QPointer<design::Popover> popover = design::Popover::open(anchor, new ScriptAPICard(&clipboard));
    auto *card = static_cast<ScriptAPICard *>(popover->content());
    // Opening the popover moves the focus to its first control, possibly a little later, hence the
    // wait. The key presses below start from there.
    ASSERT_TRUE(waitFor([&] { return card->introCopyButton()->hasFocus(); }));

    QTest::keyClick(card->introCopyButton(), Qt::Key_Tab);
    ASSERT_TRUE(card->readingLink()->hasFocus());
    QTest::keyClick(card->readingLink(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return card->isReading(); }));
    EXPECT_TRUE(card->referenceCopyButton()->hasFocus()) << "the keyboard goes on in the page";
    // The grown card stays on the screen, and fills its popover to the top.
    EXPECT_TRUE(popover->screen()->availableGeometry().contains(popover->frameGeometry()))
        << popover->frameGeometry().y() << "+" << popover->height();
    // The card may sit at most one pixel below the popover's top, and the popover may be at most
    // two pixels taller. That leaves room for a thin border but not for a gap after growing.
    EXPECT_LE(card->mapTo(popover, QPoint()).y(), 1);
    EXPECT_LE(popover->height(), card->height() + 2);
    // Then to the page itself, which the arrow keys scroll.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The scroll area itself must have the focus. Were it on another kind of widget, the cast
    // would give null and the test would stop here.
    auto *page = qobject_cast<QScrollArea *>(QApplication::focusWidget());
    ASSERT_NE(page, nullptr);
    QTest::keyClick(page, Qt::Key_PageDown);
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return popover.isNull(); }));
}

// Adds a model catalog to the fixture above. Being a member of the derived class, it is destroyed
// before the network and secrets it was built from.
class ModelPickerTest : public PresetToolsTest {
protected:
    ProviderConfig listRow(ProviderKind kind) const
    {
        ProviderConfig r = row(QStringLiteral("m"), kind);
        // The base URL ends in a slash on purpose, so that listPath() also checks that no double
        // slash appears when the endpoint is added.
        r.baseURL = server.baseUrl() + QStringLiteral("/v1/");
        return r;
    }
    static QByteArray listPath(ProviderKind kind)
    {
        // Both start from the base /v1/. The OpenAI kind adds models to it, while the Anthropic
        // kind adds v1/models and a limit, which is why v1 stands there twice.
        return kind == ProviderKind::anthropic ? "/v1/v1/models?limit=100" : "/v1/models";
    }
    ModelCatalog catalog{network, secrets};
};

TEST_F(ModelPickerTest, ListsFiltersAndPicksFromEitherKindOfServer)
{
    for (const ProviderKind kind : {ProviderKind::openaiCompatible, ProviderKind::anthropic}) {
        // Both passes use a row with the id m, so each gets a new catalog and no list from the
        // first pass can serve the second.
        ModelCatalog fresh{network, secrets};
        server.route(listPath(kind), FakeResponse::body(200, R"({"data":[
            {"id":"gpt-small","display_name":"Small One"},{"id":"GPT-Big"},{"id":"other"}]})"));
        ModelField field(&fresh, QStringLiteral("provider default"));
        // Without a provider there is nothing to list, so browsing stays disabled until
        // setProvider().
        EXPECT_FALSE(field.browseButton()->isEnabled());
        field.setProvider(listRow(kind));
        field.showModel(QStringLiteral("other"));
        QString written;
        // The signal carries the model that the owner of the field would store. It is compared
        // with the field's text after the pick.
        QObject::connect(&field, &ModelField::edited, [&](const QString &model) { written = model; });
        field.browseButton()->click();
        ASSERT_NE(field.list(), nullptr);
        ASSERT_TRUE(waitFor([&] { return field.list()->rows().size() == 3; }));
        EXPECT_EQ(field.list()->countLabel()->text(), QStringLiteral("3 models"));
        // A screen reader reads the models as the items of a list, the field's own model selected.
        for (QAbstractButton *row : field.list()->rows()) {
            QAccessibleInterface *item = QAccessible::queryAccessibleInterface(row);
            EXPECT_EQ(item->role(), QAccessible::ListItem);
            EXPECT_EQ(item->state().selected, item->text(QAccessible::Name) == QStringLiteral("other"));
        }

        struct Filter { QString query; QStringList ids; };
        // Matching ignores case and looks at both id and display name. "GPT" finds two ids in the
        // server's order; "one" finds "Small One" but not "other". No id or name has a blank
        // before gpt, so the last query finds nothing.
        const Filter filters[] = {
            {"GPT", {"gpt-small", "GPT-Big"}},
            {"one", {"gpt-small"}},          // the display name matches
            {" gpt", {}},                     // a leading blank is kept
        };
        for (const Filter &f : filters) {
            // The results are read straight after setText(), so filtering has to happen at once
            // and not after a delay.
            field.list()->filterField()->setText(f.query);
            QStringList ids;
            for (const ModelInfo &model : field.list()->results())
                ids << model.id;
            EXPECT_EQ(ids, f.ids) << f.query.toStdString();
        }
        // The last filter of the loop is still in the field. The message quotes it with its
        // leading blank, which lets the user see why nothing matched.
        EXPECT_EQ(field.list()->message(), QStringLiteral("No model matches \u201c gpt\u201d."));
        field.list()->filterField()->setText(QStringLiteral("big"));
        ASSERT_EQ(field.list()->rows().size(), 1);
        EXPECT_EQ(field.list()->countLabel()->text(), QStringLiteral("1 model"));
        field.list()->rows().first()->click();
        EXPECT_EQ(written, QStringLiteral("GPT-Big"));
        EXPECT_EQ(field.textField()->text(), QStringLiteral("GPT-Big"));
        // The list closes after the pick, but not necessarily within the click, hence the wait.
        ASSERT_TRUE(waitFor([&] { return field.list() == nullptr; }));
    }
    // One request for each kind of server: filtering and picking work on the list already loaded
    // and do not ask again.
    EXPECT_EQ(server.count("/v1/models"), 1);
    EXPECT_EQ(server.count("/v1/v1/models?limit=100"), 1);
}

TEST_F(ModelPickerTest, ErrorAndEmptyListsSayWhatHappened)
{
    const ProviderConfig provider = listRow(ProviderKind::openaiCompatible);
    server.route("/v1/models", FakeResponse::body(500, R"({"error":{"message":"the list is down"}})"));
    // Constructing the list starts the loading, so its message is there before any answer has
    // come.
    ModelList list(catalog, provider, QString());
    EXPECT_EQ(list.message(), QStringLiteral("Loading the list…"));
    ASSERT_TRUE(waitFor([&] { return !catalog.isLoading(provider); }));
    // The list shows the catalog's own error text unchanged. The next line makes sure that this
    // text is not merely empty on both sides.
    EXPECT_EQ(list.message(), *catalog.error(provider));
    EXPECT_FALSE(list.message().isEmpty());
    EXPECT_TRUE(list.rows().isEmpty());

    // The new answer is routed before the reload, which must ask the server again and not repeat
    // the stored error.
    server.route("/v1/models", FakeResponse::body(200, R"({"data":[]})"));
    list.reloadButton()->click();
    ASSERT_TRUE(waitFor([&] { return !catalog.isLoading(provider); }));
    // An empty list is a valid answer, so it gets a message of its own in place of the error, and
    // the count uses the plural for zero.
    EXPECT_EQ(list.message(), QStringLiteral("This provider returned no models."));
    EXPECT_EQ(list.countLabel()->text(), QStringLiteral("0 models"));
}

TEST_F(ModelPickerTest, PickingWritesTheEditedRowsOrPresetsModel)
{
    server.route("/v1/models", FakeResponse::body(200, R"({"data":[{"id":"picked-model"}]})"));
    PresetStore inUse;
    SettingsStore store(inUse);
    settings::SettingsNav nav;
    nav.setShowAdvanced(true);
    const ProviderConfig provider = listRow(ProviderKind::openaiCompatible);
    store.setProviders(ProvidersConfig{{provider}});
    // Only the catalog is supplied, as picking a model needs neither of the other two services.
    const settings::SettingsServices services{nullptr, &catalog, nullptr};
    // Opens the list, waits for its single model and clicks it. An ASSERT that fails in here
    // leaves only the lambda; the check of the store after each call then fails as well.
    const auto pick = [&](ModelField *field) {
        field->browseButton()->click();
        ASSERT_NE(field->list(), nullptr);
        ASSERT_TRUE(waitFor([&] { return field->list()->rows().size() == 1; }));
        field->list()->rows().first()->click();
    };

    settings::ProviderDetail providerDetail(store, nav, provider.id, services);
    pick(providerDetail.modelPicker());
    // The row started with "model-m" from row(), so the new value can only have come from the
    // pick. It is read from the store, as the local provider is a copy.
    EXPECT_EQ(store.providers().providers.front().model, QStringLiteral("picked-model"));

    store.addPreset();
    // The store was never loaded, so the added preset is the only one. presets is a copy, and the
    // chain set on it reaches the store only through setPresets().
    QList<Preset> presets = store.presets();
    ASSERT_EQ(presets.size(), 1);
    // The preset is tied to the one provider, whose models its picker then offers.
    presets.front().providerChain = QStringList{provider.id};
    store.setPresets(presets);
    settings::PresetDetail presetDetail(store, services);
    presetDetail.setPresetID(presets.front().id);
    ASSERT_NE(presetDetail.processing(), nullptr);
    pick(presetDetail.processing()->modelField());
    EXPECT_EQ(store.presets().front().model, QStringLiteral("picked-model"));
}

TEST_F(ModelPickerTest, Screenshots)
{
    // Three models, one with a context length and one equal to the row's own "model-m", so the
    // picture shows both a size and a current choice.
    server.route("/v1/models", FakeResponse::body(200, R"({"data":[{"id":"gpt-small","context_length":128000},
        {"id":"gpt-big"},{"id":"model-m"}]})"));
    server.route(path("a"), stream({QStringLiteral("Hello there.")}));
    const QDir folder(QStringLiteral(TVX_SCREENSHOTS));
    QDir().mkpath(folder.path());
    platform::FakeDesktopAppearance desktop;
    design::AppearanceController appearance{desktop};
    for (const Appearance::Value look : {Appearance::light, Appearance::dark}) {
        for (const Language::Value language : {Language::english, Language::vietnamese}) {
            appearance.apply(look);
            Language::setResolved(language);
            const QString base = QStringLiteral("presettools-%1-%2-")
                                     .arg(look == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"),
                                          language == Language::english ? QStringLiteral("en") : QStringLiteral("vi"));
            // Opens the content in a popover on a throwaway anchor, grabs the popover and closes
            // it. The anchor dies when the lambda returns, so the picture has to be taken inside,
            // and content is not used again by the callers.
            const auto shoot = [&](QWidget *content, const QString &what) {
                QWidget holder;
                auto *popover = design::Popover::open(&holder, content);
                ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));
                QTest::qWait(50);
                EXPECT_TRUE(popover->grab().save(folder.filePath(base + what + QStringLiteral(".png"))));
                popover->close();
            };
            sample = QStringLiteral("teh quick brown fox");
            auto *test = new PresetTestCard(aiPreset({QStringLiteral("a")}), providers, sample, &runner);
            // The run is finished before the card is shown, so the picture holds the complete
            // answer and not the running state.
            ASSERT_TRUE(runToEnd(*test));
            shoot(test, QStringLiteral("test"));
            platform::FakeClipboard clipboard;
            shoot(new ScriptAPICard(&clipboard), QStringLiteral("api-intro"));
            auto *reference = new ScriptAPICard(&clipboard);
            reference->showReference();
            shoot(reference, QStringLiteral("api-reference"));
            auto *list = new ModelList(catalog, listRow(ProviderKind::openaiCompatible), QStringLiteral("model-m"));
            // The rows appear only once the models have arrived, so the list is filled before it
            // goes into the popover and is never pictured while loading.
            ASSERT_TRUE(waitFor([&] { return list->rows().size() == 3; }));
            shoot(list, QStringLiteral("models"));
        }
    }
}

} // namespace
