// Our own windows as a screen-reader user meets them: an outside AT-SPI client walks each window, menu and
// popover of the application and finds every control named and reachable, and what is chosen marked so, in
// English and in Vietnamese.
#include "appfixture.h"
#include "model/language.h"
#include "providers/providersconfig.h"
#include "onboarding/onboardingstate.h"
#include "presentation/previewitem.h"
#include "presentation/resultviewer.h"
#include "onboarding/onboardingwindow.h"
#include "platform/linux/x11windownames.h"
#include "settings/presets/presetssection.h"
#include "settings/presets/scriptapicard.h"
#include "settings/settingsnav.h"
#include "settings/settingsview.h"
#include "settings/settingswindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QEventLoop>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <clocale>

namespace {

constexpr std::chrono::seconds deadline{60};

/// The visible button `name` names, as assistive technologies or the eye read it, inside `root`.
QAbstractButton *buttonNamed(const QWidget *root, const QString &name)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && (button->accessibleName() == name || button->text() == name))
            return button;
    }
    return nullptr;
}

struct WindowCase {
    const char *what;
    /// Opens the window, menu or popover; answers the start of its accessible name.
    std::function<QString(class AccessibilityX11 &)> open;
    /// The controls the window must show, as "role:name" in the walker's spelling.
    QStringList expected;
    QString checks = QStringLiteral("frame,named,selection,focusable");
    /// The window's role, where its name does not tell it apart.
    QString role = QString();
};

class AccessibilityX11 : public AppTest, public ::testing::WithParamInterface<Language::Value> {
public:
    settings::SettingsWindow &settings() { return controller->settings(); }

    /// Shows the settings window at `section`.
    QString openSettings(int section)
    {
        settings().nav().setSection(section);
        settings().show();
        return QStringLiteral("Tavrenix — ");
    }

    /// Opens the settings window at `section` and clicks the button `name`; answers the popover's name.
    QString openPopover(int section, const QString &name)
    {
        openSettings(section);
        QAbstractButton *button = nullptr;
        waitFor([&] { return (button = buttonNamed(settings().window(), name)) != nullptr; }, deadline);
        if (!button)
            return QStringLiteral("no button ") + name;
        button->click();
        return name;
    }

    /// The same for a button that opens a menu; answers nothing, the menu having no name of its own.
    QString openMenu(int section, const QString &name)
    {
        openPopover(section, name);
        return QString();
    }

    /// Opens the script API card of a script preset, on its reference face when `reading`; answers its name.
    QString openScriptAPI(bool reading)
    {
        openSettings(settings::SettingsNav::presets);
        settings().view()->findChild<settings::PresetsSection *>()->select(QStringLiteral("amount-in-words"));
        const QString name = openPopover(settings::SettingsNav::presets, QStringLiteral("API"));
        // The open card, not one of an earlier popover that has closed and is not yet deleted.
        settings::ScriptAPICard *card = nullptr;
        waitFor([&] {
            for (settings::ScriptAPICard *open : settings().window()->findChildren<settings::ScriptAPICard *>())
                card = open->isVisible() ? open : card;
            return card != nullptr;
        }, deadline);
        if (card && reading)
            card->readingLink()->click();
        return name;
    }

    QString openOnboarding(int page)
    {
        controller->onboarding().show();
        onboarding::OnboardingState::shared().setPage(page);
        return Language::pick(QStringLiteral("Welcome to Tavrenix"), QStringLiteral("Chào mừng đến Tavrenix"));
    }

    QString openStatusMenu()
    {
        controller->statusMenu()->popup(QPoint(200, 40));
        return QString();
    }

protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Language::setResolved(GetParam());
        ASSERT_TRUE(ProvidersConfig::save({{serverRow()}}));
        launch();
    }

    void TearDown() override
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        AppTest::TearDown();
    }

    /// Walks the window of process `pid` from outside until the walk passes or the deadline ends; answers
    /// the last faults.
    static QString walk(const QString &window, const WindowCase &c, qint64 pid = QCoreApplication::applicationPid())
    {
        QString faults;
        waitFor([&] {
            QProcess walker;
            QStringList arguments{QStringLiteral(TVX_WALKER), QString::number(pid), window, QStringLiteral("--check"), c.checks, QStringLiteral("--role"), c.role};
            for (const QString &control : c.expected)
                arguments << QStringLiteral("--expect") << control;
            // The walker asks this process over the bus: answer at once while it runs (a polling wait would
            // hold every one of its many questions back a little).
            QEventLoop running;
            QObject::connect(&walker, &QProcess::finished, &running, &QEventLoop::quit);
            QObject::connect(&walker, &QProcess::errorOccurred, &running, &QEventLoop::quit);
            QTimer::singleShot(deadline, &running, &QEventLoop::quit);
            walker.start(QStringLiteral("/usr/bin/python3"), arguments);
            running.exec();
            walker.kill();
            walker.waitForFinished();
            faults = QString::fromUtf8(walker.readAllStandardOutput() + walker.readAllStandardError()).trimmed();
            return walker.exitStatus() == QProcess::NormalExit && walker.exitCode() == 0;
        }, deadline);
        return faults;
    }
};

QList<WindowCase> windowCases()
{
    using Nav = settings::SettingsNav;
    return {
        {"settings, General tab", [](AccessibilityX11 &t) { return t.openSettings(Nav::general); },
         {"page tab:" + Language::pick("General", "Chung"),
          "radio button:" + presentation::PreviewPosition(presentation::PreviewPosition::topRight).label(),
          "radio button:" + presentation::PreviewPosition(presentation::PreviewPosition::bottomLeft).label()}},
        {"settings, Presets tab", [](AccessibilityX11 &t) { return t.openSettings(Nav::presets); },
         {"page tab:" + Language::pick("Preset", "Lệnh"), "list item:*", "radio button:S"}},
        {"settings, Shortcuts tab", [](AccessibilityX11 &t) { return t.openSettings(Nav::shortcuts); },
         {"list item:*", "combo box:" + Language::pick("On press", "Khi bấm")}},
        {"settings, Provider tab", [](AccessibilityX11 &t) { return t.openSettings(Nav::provider); },
         {"list item:*"}},
        {"settings, Plan tab", [](AccessibilityX11 &t) { return t.openSettings(Nav::plan); }, {}},
        {"test-run popover", [](AccessibilityX11 &t) { return t.openPopover(Nav::presets, Language::pick("Test", "Chạy thử")); },
         {"push button:" + Language::pick("Test", "Chạy thử")}, QStringLiteral("named,focusable")},
        {"script API card", [](AccessibilityX11 &t) { return t.openScriptAPI(false); },
         {"push button:Copy AI", "push button:" + Language::pick("Fine, I would rather read it myself", "Thôi, tôi vẫn muốn tự đọc") + " →"},
         QStringLiteral("named,focusable")},
        {"script API card, the reference", [](AccessibilityX11 &t) { return t.openScriptAPI(true); },
         {"push button:Copy AI", "label:Script API", "label:CTX", "label:await fetch(url, opts)"}, QStringLiteral("named,focusable")},
        {"template menu of the Provider tab",
         [](AccessibilityX11 &t) { return t.openMenu(Nav::provider, Language::pick("Add provider", "Thêm nguồn AI")); },
         {"menu item:*"}, QStringLiteral("named"), QStringLiteral("popup menu")},
        {"model list",
         [](AccessibilityX11 &t) {
             t.settings().nav().setShowAdvanced(true);
             return t.openPopover(Nav::provider, Language::pick("Browse", "Danh sách"));
         },
         {}, QStringLiteral("named,focusable")},
        {"status menu", [](AccessibilityX11 &t) { return t.openStatusMenu(); },
         {"menu item:" + Language::pick("Settings…", "Cài đặt…")}, QStringLiteral("named"), QStringLiteral("popup menu")},
        {"walkthrough, welcome", [](AccessibilityX11 &t) { return t.openOnboarding(onboarding::OnboardingState::start); },
         {"label:" + Language::pick("Welcome to Tavrenix", "Chào mừng đến Tavrenix"),
          "any:Alt, Alt, S: " + Language::pick("Fix English spelling", "Sửa chính tả tiếng Anh")}},
        {"walkthrough, permission", [](AccessibilityX11 &t) { return t.openOnboarding(onboarding::OnboardingState::permission); }, {}},
        {"walkthrough, AI source", [](AccessibilityX11 &t) { return t.openOnboarding(onboarding::OnboardingState::source); }, {}},
        {"walkthrough, role", [](AccessibilityX11 &t) { return t.openOnboarding(onboarding::OnboardingState::role); },
         {"any:Alt, Alt, *"}},
        {"walkthrough, try it", [](AccessibilityX11 &t) { return t.openOnboarding(onboarding::OnboardingState::tryIt); }, {}},
    };
}

TEST_P(AccessibilityX11, EveryWindowIsNamedReachableAndShowsItsChoice)
{
    for (const WindowCase &c : windowCases()) {
        SCOPED_TRACE(c.what);
        const QString window = c.open(*this);
        EXPECT_EQ(walk(window, c).toStdString(), "") << c.what;
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
}

// The result window lives in a program of its own, the viewer: it is walked there.
TEST_P(AccessibilityX11, TheResultWindowIsNamedReachableAndShowsItsChoice)
{
    presentation::ResultViewer viewer{QStringLiteral(TVX_VIEWER)};
    viewer.show(QStringLiteral("Summary"), QStringLiteral("local"), QStringLiteral("Plain words, nothing more."), 120);
    ASSERT_TRUE(waitFor([&] { return viewer.processId() > 0; }, deadline));
    const WindowCase c{"result window", nullptr, {"radio button:Markdown", "push button:*"}};
    EXPECT_EQ(walk(QStringLiteral("Summary"), c, viewer.processId()).toStdString(), "");
}

// Tools and window lists that read only the older name property see the same title as the newer one, also
// when the application runs in a locale that Xlib does not know.
TEST_P(AccessibilityX11, BothWindowNamePropertiesReadTheSameTitle)
{
    const QByteArray locale = setlocale(LC_CTYPE, nullptr);
    setlocale(LC_CTYPE, "C");
    const auto restore = qScopeGuard([&] { setlocale(LC_CTYPE, locale.constData()); });
    platform::installX11WindowNames();
    settings().show();
    controller->onboarding().show();
    for (QWidget *window : {settings().window(), controller->onboarding().window()}) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        const auto names = [&] {
            QProcess xprop;
            QProcessEnvironment utf8 = QProcessEnvironment::systemEnvironment();
            utf8.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
            xprop.setProcessEnvironment(utf8);
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                                  QStringLiteral("-notype"), QStringLiteral("WM_NAME"),
                                                  QStringLiteral("_NET_WM_NAME")});
            xprop.waitForFinished(10000);
            QStringList values;
            for (const QString &line : QString::fromUtf8(xprop.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                values.append(line.section(QStringLiteral(" = "), 1));
            return values;
        };
        QStringList read;
        EXPECT_TRUE(waitFor([&] { read = names(); return read.size() == 2 && read[0] == read[1]; }, deadline))
            << read.join(QStringLiteral(" / ")).toStdString();
        EXPECT_TRUE(read.value(0).contains(window->windowTitle().remove(QStringLiteral("[*]"))))
            << read.join(QStringLiteral(" / ")).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, AccessibilityX11, ::testing::Values(Language::english, Language::vietnamese),
                         [](const auto &info) { return Language::rawValue(info.param).toStdString(); });

} // namespace
