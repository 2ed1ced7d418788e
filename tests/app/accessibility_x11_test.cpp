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
#include "design/codeeditor.h"
#include "design/controls.h"
#include "model/profession.h"
#include "onboarding/rolepage.h"
#include "settings/general/cardcornerpicker.h"
#include "settings/presets/presetssection.h"
#include "settings/presets/presettestcard.h"
#include "settings/presets/scriptapicard.h"
#include "settings/settingsnav.h"
#include "settings/settingsview.h"
#include "settings/settingswindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QEventLoop>
#include <QProcess>
#include <QPlainTextEdit>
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
    /// Opens the window, menu or popover; answers the start of its accessible name. It may add to `expected`.
    std::function<QString(class AccessibilityX11 &, WindowCase &)> open;
    /// The controls the window must show, as "role:name" in the walker's spelling.
    QStringList expected;
    QString checks = QStringLiteral("frame,named,selection,focusable,placed");
    /// The window's role, where its name does not tell it apart.
    QString role = QString();
};

class AccessibilityX11 : public AppTest, public ::testing::WithParamInterface<Language::Value> {
public:
    settings::SettingsWindow &settings() { return controller->settings(); }
    app::AppController &app() { return *controller; }

    /// What the window's one focused element must be, as "role:name"; empty: not checked. A case's `open` sets it.
    QString focused;

    /// Gives `control` the focus as Tab does, once its window has the keyboard.
    static void giveFocus(QWidget *control)
    {
        control->activateWindow();
        waitFor([&] { return control->isActiveWindow(); }, deadline);
        control->setFocus(Qt::TabFocusReason);
    }
    /// The same, then presses `key` on it.
    static void focusAndPress(QWidget *control, Qt::Key key)
    {
        giveFocus(control);
        QTest::keyClick(control, key);
    }

    /// Opens the settings window at `section` and presses `key` on its control of class `Control`; answers the
    /// window's name and expects the item the key chose to hold the focus.
    template <class Control>
    QString pressOn(int section, Qt::Key key)
    {
        openSettings(section);
        auto *control = settings().window()->findChild<Control *>();
        if (!control)
            return QStringLiteral("no control");
        focusAndPress(control, key);
        const QString role = control->itemRole() == QAccessible::PageTab ? QStringLiteral("page tab:")
                                                                          : QStringLiteral("radio button:");
        focused = role + control->accessibleNameFor(control->selectedIndex());
        return QStringLiteral("Tavrenix — ");
    }

    /// Opens the test run of a script preset and runs it on a sample; answers the popover's name and expects
    /// the output it shows among the labels.
    QString runTest(WindowCase &c)
    {
        openSettings(settings::SettingsNav::presets);
        settings().view()->findChild<settings::PresetsSection *>()->select(QStringLiteral("amount-in-words"));
        const QString name = openPopover(settings::SettingsNav::presets, Language::pick("Test", "Chạy thử"));
        settings::PresetTestCard *card = nullptr;
        waitFor([&] {
            for (settings::PresetTestCard *open : settings().window()->findChildren<settings::PresetTestCard *>())
                card = open->isVisible() ? open : card;
            return card != nullptr;
        }, deadline);
        if (!card)
            return QStringLiteral("no test card");
        card->sampleEditor()->textEdit()->setPlainText(QStringLiteral("1250"));
        card->run();
        waitFor([&] { return !card->isRunning(); }, deadline);
        c.expected.append(QStringLiteral("label:") + card->outputText());
        return name;
    }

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
        // A page starts with the focus on the footer's default button; the last page's on the box to try the
        // shortcut in, which is what it is for.
        focused = page == onboarding::OnboardingState::lastPage
                      ? QStringLiteral("text:") + Language::pick("Scratch", "Ô thử")
                      : QStringLiteral("push button:") + Language::pick("Next", "Tiếp");
        return Language::pick(QStringLiteral("Welcome to Tavrenix"), QStringLiteral("Chào mừng đến Tavrenix"));
    }

    /// Chooses `profession` on the role page and returns its card once it shows chosen; null if it never does.
    onboarding::RoleCard *chooseRole(Profession::Value profession)
    {
        onboarding::OnboardingState::shared().setProfession(profession);
        onboarding::RoleCard *chosen = nullptr;
        waitFor([&] {
            for (onboarding::RoleCard *card : app().onboarding().window()->findChildren<onboarding::RoleCard *>())
                chosen = card->isVisible() && card->isChosen() ? card : chosen;
            return chosen != nullptr;
        }, deadline);
        return chosen;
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
    static QString walk(const QString &window, const WindowCase &c, qint64 pid = QCoreApplication::applicationPid(),
                        const QString &focused = QString())
    {
        QString faults;
        waitFor([&] {
            QProcess walker;
            QStringList arguments{QStringLiteral(TVX_WALKER), QString::number(pid), window, QStringLiteral("--check"), c.checks, QStringLiteral("--role"), c.role};
            for (const QString &control : c.expected)
                arguments << QStringLiteral("--expect") << control;
            if (!focused.isEmpty())
                arguments << QStringLiteral("--focused") << focused;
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
        {"settings, General tab", [](AccessibilityX11 &t, WindowCase &) { return t.openSettings(Nav::general); },
         {"page tab:" + Language::pick("General", "Chung"),
          "radio button:" + presentation::PreviewPosition(presentation::PreviewPosition::topRight).label(),
          "radio button:" + presentation::PreviewPosition(presentation::PreviewPosition::bottomLeft).label()}},
        {"settings, Presets tab", [](AccessibilityX11 &t, WindowCase &) { return t.openSettings(Nav::presets); },
         {"page tab:" + Language::pick("Preset", "Lệnh"), "list item:*", "radio button:S"}},
        {"settings, Shortcuts tab", [](AccessibilityX11 &t, WindowCase &) { return t.openSettings(Nav::shortcuts); },
         {"list item:*", "combo box:" + Language::pick("On press", "Khi bấm")}},
        {"settings, Provider tab", [](AccessibilityX11 &t, WindowCase &) { return t.openSettings(Nav::provider); },
         {"list item:*"}},
        {"settings, Plan tab", [](AccessibilityX11 &t, WindowCase &) { return t.openSettings(Nav::plan); }, {}},
        {"test-run popover", [](AccessibilityX11 &t, WindowCase &) { return t.openPopover(Nav::presets, Language::pick("Test", "Chạy thử")); },
         {"push button:" + Language::pick("Test", "Chạy thử")}, QStringLiteral("named,focusable,placed")},
        {"script API card", [](AccessibilityX11 &t, WindowCase &) { return t.openScriptAPI(false); },
         {"push button:Copy AI", "push button:" + Language::pick("Fine, I would rather read it myself", "Thôi, tôi vẫn muốn tự đọc") + " →"},
         QStringLiteral("named,focusable,placed")},
        {"script API card, the reference", [](AccessibilityX11 &t, WindowCase &) { return t.openScriptAPI(true); },
         {"push button:Copy AI", "label:Script API", "label:CTX", "label:await fetch(url, opts)"}, QStringLiteral("named,focusable,placed")},
        {"template menu of the Provider tab",
         [](AccessibilityX11 &t, WindowCase &) { return t.openMenu(Nav::provider, Language::pick("Add provider", "Thêm nguồn AI")); },
         {"menu item:*"}, QStringLiteral("named"), QStringLiteral("popup menu")},
        {"model list",
         [](AccessibilityX11 &t, WindowCase &) {
             t.settings().nav().setShowAdvanced(true);
             return t.openPopover(Nav::provider, Language::pick("Browse", "Danh sách"));
         },
         {}, QStringLiteral("named,focusable,placed")},
        {"status menu", [](AccessibilityX11 &t, WindowCase &) { return t.openStatusMenu(); },
         {"menu item:" + Language::pick("Settings…", "Cài đặt…")}, QStringLiteral("named"), QStringLiteral("popup menu")},
        {"walkthrough, welcome", [](AccessibilityX11 &t, WindowCase &) { return t.openOnboarding(onboarding::OnboardingState::start); },
         {"label:" + Language::pick("Welcome to Tavrenix", "Chào mừng đến Tavrenix"),
          "any:Alt, Alt, S: " + Language::pick("Fix English spelling", "Sửa chính tả tiếng Anh"),
          "label:Select, tap two keys, job done.",
          "any:" + Language::pick("Start, step 1 of 5", "Bắt đầu, bước 1 trên 5")}},
        {"walkthrough, permission", [](AccessibilityX11 &t, WindowCase &) { return t.openOnboarding(onboarding::OnboardingState::permission); },
         {"label:" + Language::pick("What this desktop allows", "Máy này cho phép những gì"),
          "any:" + Language::pick("Permission, step 2 of 5", "Quyền, bước 2 trên 5")}},
        {"walkthrough, AI source", [](AccessibilityX11 &t, WindowCase &) { return t.openOnboarding(onboarding::OnboardingState::source); },
         {"label:" + Language::pick("Connect an AI", "Kết nối AI"),
          "any:" + Language::pick("Source, step 3 of 5", "Nguồn, bước 3 trên 5")}},
        {"walkthrough, role", [](AccessibilityX11 &t, WindowCase &) { return t.openOnboarding(onboarding::OnboardingState::role); },
         {"any:Alt, Alt, *", "label:" + Language::pick("What do you do?", "Bạn làm công việc gì?"),
          "any:" + Language::pick("Your work, step 4 of 5", "Công việc, bước 4 trên 5")}},
        {"walkthrough, try it", [](AccessibilityX11 &t, WindowCase &) { return t.openOnboarding(onboarding::OnboardingState::tryIt); },
         {"label:" + Language::pick("Try it right here", "Thử ngay tại đây"),
          "any:" + Language::pick("Try it, step 5 of 5", "Thử, bước 5 trên 5")}},
        {"walkthrough, an arrow on the role grid",
         [](AccessibilityX11 &t, WindowCase &) {
             const QString window = t.openOnboarding(onboarding::OnboardingState::role);
             onboarding::RoleCard *chosen = t.chooseRole(Profession::allCases[1]);
             if (!chosen)
                 return QStringLiteral("no role card");
             // Down keeps the column of the grid of four.
             AccessibilityX11::focusAndPress(chosen, Qt::Key_Down);
             t.focused = QStringLiteral("radio button:") + L::professionName(Profession::allCases[5]);
             return window;
         },
         {}},
        {"settings, an arrow on the appearance picker",
         [](AccessibilityX11 &t, WindowCase &) { return t.pressOn<design::AppearancePicker>(settings::SettingsNav::general, Qt::Key_Right); }, {}},
        {"settings, an arrow on the card corner",
         [](AccessibilityX11 &t, WindowCase &) { return t.pressOn<settings::CardCornerPicker>(settings::SettingsNav::general, Qt::Key_Up); }, {}},
        {"settings, an arrow on the tab bar",
         [](AccessibilityX11 &t, WindowCase &) { return t.pressOn<design::SectionSwitcher>(settings::SettingsNav::general, Qt::Key_Right); },
         {}, QStringLiteral("frame,named,focusable,placed")},
        {"settings, an arrow on the list of presets",
         [](AccessibilityX11 &t, WindowCase &) {
             const QString window = t.openSettings(settings::SettingsNav::presets);
             auto *section = t.settings().view()->findChild<settings::PresetsSection *>();
             const QList<Preset> presets = t.settings().store().presets();
             section->select(presets.at(0).id);
             AccessibilityX11::focusAndPress(section->rowOf(presets.at(0).id), Qt::Key_Down);
             t.focused = QStringLiteral("list item:") + presets.at(1).name;
             return window;
         },
         {}},
        {"test run with its result", [](AccessibilityX11 &t, WindowCase &c) { return t.runTest(c); },
         {}, QStringLiteral("named,focusable,placed")},
        // Last: the language changes.
        {"settings, an arrow on the language picker",
         [](AccessibilityX11 &t, WindowCase &) {
             // To Vietnamese or English, whose names read the same in both languages.
             t.openSettings(settings::SettingsNav::general);
             auto *picker = t.settings().window()->findChild<design::LanguagePicker *>();
             return t.pressOn<design::LanguagePicker>(settings::SettingsNav::general,
                                                      picker && picker->selectedIndex() == 0 ? Qt::Key_Right : Qt::Key_Left);
         },
         {}},
    };
}

TEST_P(AccessibilityX11, EveryWindowIsNamedReachableAndShowsItsChoice)
{
    for (WindowCase c : windowCases()) {
        SCOPED_TRACE(c.what);
        focused.clear();
        const QString window = c.open(*this, c);
        EXPECT_EQ(walk(window, c, QCoreApplication::applicationPid(), focused).toStdString(), "") << c.what;
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }
}

/// Keeps the focus events the application sends assistive technologies while it lives, in place of the
/// desktop's bridge: the role and name of what took the focus.
class FocusEvents {
public:
    FocusEvents() { m_previous = QAccessible::installUpdateHandler(&FocusEvents::record); }
    ~FocusEvents() { QAccessible::installUpdateHandler(m_previous); }
    static QPair<QAccessible::Role, QString> last() { return all().value(all().size() - 1); }
    static void clear() { all().clear(); }

private:
    static void record(QAccessibleEvent *event)
    {
        if (event->type() != QAccessible::Focus)
            return;
        if (QAccessibleInterface *target = event->accessibleInterface())
            all().append({target->role(), target->text(QAccessible::Name)});
    }
    static QList<QPair<QAccessible::Role, QString>> &all()
    {
        static QList<QPair<QAccessible::Role, QString>> events;
        return events;
    }
    QAccessible::UpdateHandler m_previous;
};

// A screen reader speaks what takes the focus: the arrows of a picker, a tab bar, a list or a grid send the focus
// to the item they choose, which holds it, not to the group around it.
TEST_P(AccessibilityX11, ArrowKeysSendTheFocusToTheItemTheyChoose)
{
    using Nav = settings::SettingsNav;
    struct Case {
        const char *what;
        std::function<QWidget *(AccessibilityX11 &)> open;
        Qt::Key key;
    };
    const auto inSettings = [](int section, auto find) {
        return [section, find](AccessibilityX11 &t) -> QWidget * {
            t.openSettings(section);
            QWidget *control = nullptr;
            waitFor([&] { return (control = find(t)) != nullptr && control->isVisible(); }, deadline);
            return control;
        };
    };
    const QList<Case> cases{
        {"appearance picker", inSettings(Nav::general, [](AccessibilityX11 &t) { return t.settings().window()->findChild<design::AppearancePicker *>(); }), Qt::Key_Right},
        {"card corner", inSettings(Nav::general, [](AccessibilityX11 &t) { return t.settings().window()->findChild<settings::CardCornerPicker *>(); }), Qt::Key_Up},
        {"tab bar", inSettings(Nav::general, [](AccessibilityX11 &t) { return t.settings().window()->findChild<design::SectionSwitcher *>(); }), Qt::Key_Right},
        {"list of presets", inSettings(Nav::presets, [](AccessibilityX11 &t) -> QWidget * {
             auto *section = t.settings().view()->findChild<settings::PresetsSection *>();
             if (!section)
                 return nullptr;
             section->select(t.settings().store().presets().first().id);
             return section->rowOf(section->selection());
         }), Qt::Key_Down},
        {"role grid", [](AccessibilityX11 &t) -> QWidget * {
             t.openOnboarding(onboarding::OnboardingState::role);
             return t.chooseRole(Profession::allCases[0]);
         }, Qt::Key_Right},
        {"language picker", inSettings(Nav::general, [](AccessibilityX11 &t) { return t.settings().window()->findChild<design::LanguagePicker *>(); }), Qt::Key_Left},
    };
    ASSERT_TRUE(QAccessible::isActive());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QWidget *control = c.open(*this);
        ASSERT_NE(control, nullptr);
        giveFocus(control);
        FocusEvents events;
        FocusEvents::clear();
        QTest::keyClick(control, c.key);
        QWidget *focus = nullptr;
        ASSERT_TRUE(waitFor([&] { return (focus = QApplication::focusWidget()) != nullptr; }, deadline)) << "the focus stays";
        QAccessibleInterface *held = QAccessible::queryAccessibleInterface(focus);
        if (QAccessibleInterface *item = held->focusChild())
            held = item;
        EXPECT_TRUE(held->role() == QAccessible::RadioButton || held->role() == QAccessible::PageTab
                    || held->role() == QAccessible::ListItem) << held->role();
        EXPECT_TRUE(held->state().focused);
        EXPECT_TRUE(waitFor([&] { return FocusEvents::last() == qMakePair(held->role(), held->text(QAccessible::Name)); }, deadline))
            << FocusEvents::last().first << " " << FocusEvents::last().second.toStdString() << " / "
            << held->text(QAccessible::Name).toStdString();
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
