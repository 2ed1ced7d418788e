// An update offer comes by itself, while the user may be typing in another program's window: it shows, but
// what is typed goes on reaching that window and never answers it; switching to the offer lets the keyboard
// answer it.
#include "app/updates.h"
#include "input/childprocess.h"
#include "model/language.h"
#include "platform/userdefaults.h"
#include "support/temphome.h"
#include "support/waitfor.h"
#include "support/xdotool.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QScreen>
#include <QTimer>
#include <QWindow>

using namespace app;
using namespace std::chrono_literals;

namespace {

class UpdateOfferX11 : public TempHomeTest {};

QMessageBox *shownAlert()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

TEST_F(UpdateOfferX11, TypingInAnotherWindowNeverAnswersTheOffer)
{
    Language::setResolved(Language::english);
    ChildProcess editor(QStringLiteral(TVX_QT_TEXT_CLIENT),
                        {QStringLiteral("tvx editor"), QString(), QStringLiteral("0"), QStringLiteral("0")},
                        QProcessEnvironment::systemEnvironment());
    ASSERT_TRUE(waitFor([&] { return editor.lines().contains(QStringLiteral("ready")); }));
    ASSERT_EQ(xdotool({"search", "--sync", "--onlyvisible", "--name", "^tvx editor$", "windowactivate", "--sync"}), 0);

    QNetworkAccessManager network;
    Updates updates(network);
    // This copy is not installed: "Update" fails at once and says so here, without fetching anything.
    updates.updater().installFolder.clear();
    QStringList failures;
    updates.tellFailure = [&](const QString &message) {
        failures << message;
        return false;
    };

    bool shown = false, typedIntoTheEditor = false, stillOpen = false;
    // The offer waits for its answer: what the user does meanwhile runs within that wait.
    QTimer::singleShot(0, [&] {
        shown = waitFor([] { return shownAlert() && shownAlert()->windowHandle()->isExposed(); });
        if (!shown)
            return;
        xdotoolServingEvents({"search", "--sync", "--onlyvisible", "--name", "^Tavrenix$"});
        QDir().mkpath(QStringLiteral(TVX_SCREENSHOTS));
        QGuiApplication::primaryScreen()->grabWindow(0).save(QStringLiteral(TVX_SCREENSHOTS "/update-offer-over-an-editor.png"));
        xdotoolServingEvents({"type", "--delay", "30", "abc"});
        xdotoolServingEvents({"key", "Return"});
        typedIntoTheEditor = waitFor([&] { return lastReportedText(editor.lines()) == QStringLiteral("abc"); }, 10s);
        stillOpen = shownAlert() != nullptr;
        if (!stillOpen)
            return;
        // The user switches to the offer, as to any window; its default button is Update.
        xdotoolServingEvents({"search", "--onlyvisible", "--name", "^Tavrenix$", "windowactivate", "--sync"});
        xdotoolServingEvents({"key", "Return"});
        if (!waitFor([] { return !shownAlert(); }, 10s))
            shownAlert()->reject(); // unanswered: the expectations below say so
    });
    updates.offer({QStringLiteral("9.0.0"), QStringLiteral("https://example.com/Tavrenix.tar.gz")});

    ASSERT_TRUE(shown);
    EXPECT_TRUE(typedIntoTheEditor) << lastReportedText(editor.lines()).value_or(QStringLiteral("-")).toStdString();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(failures, QStringList{QStringLiteral("This copy of Tavrenix isn't installed, so it can't replace itself.")});
    EXPECT_TRUE(platform::UserDefaults::string(platform::DefaultsKey::skippedUpdateVersion).isEmpty());
}

} // namespace
