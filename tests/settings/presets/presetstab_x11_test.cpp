// A preset made in the Presets tab runs for real: the tab is driven with mouse and keyboard, saved, and the
// application then runs the new preset on a real text field with the leader and its key.
#include "design/appearancecontroller.h"
#include "design/buttons.h"
#include "design/codeeditor.h"
#include "design/controls.h"
#include "input/childprocess.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "platform/fake/fakedesktopappearance.h"
#include "platform/userdefaults.h"
#include "providers/fakeaiserver.h"
#include "providers/loopbackprovider.h"
#include "settings/presets/layermap.h"
#include "settings/presets/presetdetail.h"
#include "settings/presets/presetssection.h"
#include "settings/presets/processingstage.h"
#include "settings/settingsnav.h"
#include "settings/settingswindow.h"
#include "support/temphome.h"
#include "support/waitfor.h"
#include "support/xdotool.h"

#include <QAbstractButton>
#include <QFile>
#include <QLineEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Makes a preset by driving the real tab's widgets, then has the separately started application
// run it on text selected in another process. The preset travels through the storage in the test's
// temporary home: the window saves it, a fresh PresetStore reads it back for checking, and the
// application starts only after that. The AI answer comes from the fixture's loopback server, set
// as the only provider in SetUp. The test follows the application through its HUD log file and the
// text client through the lines it prints, waiting for each sign before it sends the next key.
constexpr int deadlineMs = 60000;
// The same limit in two forms: Qt's wait functions take an int of milliseconds, waitFor takes a
// chrono duration.
constexpr std::chrono::milliseconds deadline{deadlineMs};
const QByteArray completions = "/v1/chat/completions";

// Without a point the click lands in the middle of the widget. QPoint(0, 0) counts as null too, so
// the top left corner cannot be asked for. A failed ASSERT returns from this helper only, and the
// calling test continues.
void click(QWidget *widget, QPoint at = QPoint())
{
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
}

class PresetsTabX11 : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        Language::setResolved(Language::english);
        // setResolved changes the language of this process; the stored value is there for
        // processes started later. The button text and HUD messages looked for below are English.
        platform::UserDefaults::setValue(QStringLiteral("language"), QStringLiteral("en"));
        ASSERT_TRUE(useAsOnlyProvider(server));
    }

    QString hudLog() const { return path(QStringLiteral("hud.log")); }
    /// Waits for a HUD message with this title (and this subtitle, when given).
    bool waitForHud(const QString &title, const std::optional<QString> &subtitle = std::nullopt)
    {
        // The log is read afresh on each poll. A line is the title, a tab and the subtitle, and
        // section(tab, 1) takes everything after the first tab. Lines are not used up, so a
        // message logged before the call also matches.
        return waitFor(
            [&] {
                for (const QString &line : QString::fromUtf8(readFile(hudLog())).split(QLatin1Char('\n')))
                    if (line.section(QLatin1Char('\t'), 0, 0) == title
                        && (!subtitle || line.section(QLatin1Char('\t'), 1) == *subtitle))
                        return true;
                return false;
            },
            deadline);
    }

    // As a member the server outlives the test body, so it still answers while the child
    // processes, which are locals there, are being ended.
    FakeAiServer server;
};

TEST_F(PresetsTabX11, APresetMadeInTheTabReplacesTheSelection)
{
    // Settings › Presets: add a preset, name it, give it the key Q, an instruction and the Replace mode, save.
    {
        // This block ends the window and its store before the preset is read back, so the checks
        // after it see what was stored and not what the window held.
        platform::FakeDesktopAppearance desktop;
        design::AppearanceController appearance(desktop);
        PresetStore inUse;
        inUse.load();
        settings::SettingsWindow window(inUse, appearance);
        window.show(settings::SettingsNav::presets);
        auto *tab = window.window()->findChild<settings::PresetsSection *>();
        ASSERT_NE(tab, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.window(), deadlineMs));

        click(tab->addButton());
        settings::PresetDetail &detail = *tab->detail();
        // The field is fetched again on each poll and tested for null, since it need not be there
        // right after the click on Add.
        ASSERT_TRUE(waitFor([&] { return detail.nameField() && detail.nameField()->isVisible(); }, deadline));
        click(detail.nameField());
        // Select all first, so that the typed name replaces the one the new preset came with.
        QTest::keyClick(detail.nameField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(detail.nameField(), QStringLiteral("Quick fix"));
        detail.ensureWidgetVisible(detail.keyMap());
        click(detail.keyMap()->keyButton(QStringLiteral("Q")));
        design::CodeEditor *instruction = detail.processing()->instructionEditor();
        detail.ensureWidgetVisible(instruction);
        // A text edit gets its mouse events through its viewport, while key events go to the edit
        // itself.
        click(instruction->textEdit()->viewport());
        QTest::keyClick(instruction->textEdit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(instruction->textEdit(), QStringLiteral("Fix the text."));
        design::Segmented *output = detail.outputSwitch();
        detail.ensureWidgetVisible(output);
        // The switch is a single widget, so the click needs the rectangle of one item. The enum
        // value serves as the item's index, which ties the order of the items to OutputMode.
        click(output, output->itemRect(int(OutputMode::replace)).center().toPoint());

        // The button is found by its visible English text. If none matches, save stays null and
        // click() reports it.
        QAbstractButton *save = nullptr;
        for (QAbstractButton *button : window.window()->findChildren<QAbstractButton *>())
            if (button->text() == QStringLiteral("Save") && button->isVisible())
                save = button;
        click(save);
        ASSERT_FALSE(window.store().isDirty());
    }
    PresetStore saved;
    saved.load();
    const auto made = std::find_if(saved.all().begin(), saved.all().end(),
                                   [](const Preset &p) { return p.name == QStringLiteral("Quick fix"); });
    ASSERT_NE(made, saved.all().end());
    EXPECT_EQ(made->chord, QStringLiteral("Q"));
    EXPECT_EQ(made->systemPrompt, QStringLiteral("Fix the text."));
    EXPECT_EQ(made->output, OutputMode::replace);

    // The application runs it on a real text field: double-tap Alt, then Q.
    server.route(completions, FakeResponse()
                                  .then(fakeai::openAIDelta("Fixed"))
                                  .then(fakeai::openAIDelta(" sentence."))
                                  .then(fakeai::openAIFinish("stop")));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TAVRENIX_HUD_LOG"), hudLog());
    ChildProcess app(QStringLiteral(TVX_APP), {}, environment);
    ASSERT_TRUE(waitForHud(QStringLiteral("Tavrenix is running"))) << readFile(hudLog()).toStdString();

    const QString document = QStringLiteral("Intro. Please fix this sentence. Outro.");
    const QString sentence = QStringLiteral("Please fix this sentence.");
    const QString title = QStringLiteral("tvx presets field");
    // The client gets the bounds of the sentence as start and end: "Intro. " has 7 characters and
    // the sentence 25, so they are 7 and 32.
    ChildProcess field(QStringLiteral(TVX_QT_TEXT_CLIENT),
                       {title, document, QString::number(document.indexOf(sentence)),
                        QString::number(document.indexOf(sentence) + sentence.size())},
                       QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(field.process().waitForStarted(deadlineMs));
    // The keys below go to whichever window is active, so the client's window must be found and
    // activated, and the client must report itself ready, before the leader is pressed.
    xdotool({"search", "--sync", "--onlyvisible", "--name", title, "windowactivate", "--sync"});
    ASSERT_TRUE(waitFor([&] { return field.lines().contains(QStringLiteral("ready")); }, deadline));

    xdotool({"key", "--delay", "80", "Alt_L", "Alt_L"});
    // The prompt shows that the application now waits for a key. Without this wait the q could
    // arrive too early and be typed into the field.
    ASSERT_TRUE(waitForHud(QStringLiteral("Tavrenix"), QStringLiteral("Press one key · Esc to cancel")))
        << readFile(hudLog()).toStdString();
    xdotool({"key", "q"});
    // The two streamed pieces join to "Fixed sentence." and take the place of characters 7 to 32;
    // the text on both sides has to stay as it was.
    EXPECT_TRUE(waitFor([&] { return lastReportedText(field.lines()) == QStringLiteral("Intro. Fixed sentence. Outro."); },
                        deadline))
        << lastReportedText(field.lines()).value_or("-").toStdString() << "\n" << readFile(hudLog()).toStdString();
    // One run makes exactly one request, so a retry or a second trigger would show here.
    ASSERT_EQ(server.count(completions), 1);
    const QJsonObject request = server.requests().last().json();
    // Only the start is compared, because more text follows the preset's instruction in the system
    // message.
    EXPECT_TRUE(request.value("messages").toArray().at(0).toObject().value("content").toString().startsWith("Fix the text."))
        << QJsonDocument(request).toJson().toStdString();
}

} // namespace
