#include "onboardingwindow.h"

#include "input/triggerrecorder.h"
#include "model/language.h"
#include "onboardingstate.h"
#include "onboardingview.h"
#include "platform/launchatlogin.h"
#include "platform/systempermissions.h"
#include "platform/userdefaults.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"
#include "settings/settingsstore.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace onboarding {

namespace {
constexpr QSize windowSize{720, 540};
}

/// The top-level window: the close button hides it through the common close work.
class OnboardingWindow::Frame : public QWidget {
public:
    explicit Frame(OnboardingWindow &owner) : m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        event->accept();
        m_owner.cleanUp();
    }

private:
    OnboardingWindow &m_owner;
};

OnboardingWindow::OnboardingWindow(SettingsStore &store, platform::SystemPermissions &permissions, QObject *parent)
    : QObject(parent), m_store(store), m_permissions(permissions)
{
}

OnboardingWindow::~OnboardingWindow()
{
    delete m_closing;
}

QWidget *OnboardingWindow::window() const
{
    return m_window.get();
}

std::optional<int> OnboardingWindow::resumeStep()
{
    bool isNumber = false;
    const int step = platform::UserDefaults::value(platform::DefaultsKey::onboardingResumeStep).toInt(&isNumber);
    return isNumber ? std::optional<int>(step) : std::nullopt;
}

int OnboardingWindow::startPage(std::optional<int> resumeStep, bool trusted)
{
    // Only a hand-edited entry holds a page that does not exist.
    const int step = std::clamp(resumeStep.value_or(OnboardingState::start), int(OnboardingState::start),
                                OnboardingState::lastPage);
    return !trusted && step >= OnboardingState::permission ? int(OnboardingState::permission) : step;
}

bool OnboardingWindow::isReady(const ProvidersConfig &providers, platform::SystemPermissions &permissions,
                               const Secrets &secrets)
{
    return permissions.accessibilityGranted() && hasUsableProvider(providers, secrets);
}

bool OnboardingWindow::hasUsableProvider(const ProvidersConfig &providers, const Secrets &secrets)
{
    return std::ranges::any_of(providers.providers, [&](const ProviderConfig &row) {
        if (!row.enabled)
            return false;
        // A server that asks for no key works as it is; the other kinds always send one.
        if (row.kind == ProviderKind::openaiCompatible && row.keychainAccount.value_or(QString()).isEmpty())
            return true;
        // Read afresh for every row, so a key saved a moment ago counts.
        return row.keychainAccount && secrets.key(*row.keychainAccount).has_value();
    });
}

bool OnboardingWindow::opensAtLaunch(bool ready)
{
    if (resumeStep())
        return true;
    if (!ready && !platform::UserDefaults::boolean(platform::DefaultsKey::onboardingSnoozed))
        return true;
    return qEnvironmentVariable("TAVRENIX_OPEN_ONBOARDING") == QStringLiteral("1");
}

void OnboardingWindow::show()
{
    if (!m_store.isDirty())
        m_store.reload();
    if (m_window || m_shownBefore) {
        // The window comes back on the page it was closed on.
        isTryStepShowing = OnboardingState::shared().page() == OnboardingState::tryIt;
    } else {
        OnboardingState::shared().setPage(startPage(resumeStep(), m_permissions.accessibilityGranted()));
    }
    if (!m_window)
        create();
    m_shownBefore = true;
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void OnboardingWindow::create()
{
    m_window = std::make_unique<Frame>(*this);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->setWindowTitle(Language::pick(QStringLiteral("Welcome to Tavrenix"), QStringLiteral("Chào mừng đến Tavrenix")));
    m_window->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    m_window->setFixedSize(windowSize);
    auto *column = new QVBoxLayout(m_window.get());
    column->setContentsMargins(0, 0, 0, 0);
    m_view = new OnboardingView(m_store, m_permissions,
                                {[this] { snooze(); }, [this] { finish(); }, [this] { granted(); }}, m_choice, gateway);
    m_view->setTrayAvailable(trayAvailable);
    // Quit works here as in the settings window, the one way out on a desktop without a tray.
    auto *quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), m_window.get());
    connect(quitKey, &QShortcut::activated, this, [this] {
        if (onQuit)
            onQuit();
    });
    column->addWidget(m_view);
    m_view->setFocus();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_window->move(screen->availableGeometry().center() - QPoint(windowSize.width() / 2, windowSize.height() / 2));
}

void OnboardingWindow::snooze()
{
    platform::UserDefaults::setValue(platform::DefaultsKey::onboardingSnoozed, true);
    m_window->hide();
    cleanUp();
}

void OnboardingWindow::finish()
{
    // A save that fails keeps the walkthrough open with the reason: the setup is not done.
    if (const Status saved = m_store.save(); !saved) {
        m_view->showFailure(saved.error());
        return;
    }
    // A login item the desktop refuses is logged there; the rest of Done goes on.
    const bool openAtLogin = OnboardingState::shared().openAtLogin();
    if (openAtLogin != platform::LaunchAtLogin::enabled())
        platform::LaunchAtLogin::setEnabled(openAtLogin);
    platform::UserDefaults::setValue(platform::DefaultsKey::onboardingSnoozed, false);
    m_window->hide();
    cleanUp();
}

void OnboardingWindow::granted()
{
    // Back over the desktop's settings, where the user granted it; a hidden window stays hidden.
    if (!m_window || !m_window->isVisible())
        return;
    m_window->raise();
    m_window->activateWindow();
}

void OnboardingWindow::cleanUp()
{
    // A closed window gives its memory back once its events are done; the page lives on in the shared state.
    delete m_closing;
    m_view = nullptr;
    m_closing = m_window.release();
    if (m_closing)
        m_closing->deleteLater();
    isTryStepShowing = false;
    // The walkthrough is over for now: keys of the services switched away from go.
    if (gateway.secrets)
        m_choice.confirm(m_store, *gateway.secrets);
    auto &recorder = input::TriggerRecorder::shared();
    if (recorder.isRecording())
        recorder.stop();
    if (!isTerminating)
        platform::UserDefaults::remove(platform::DefaultsKey::onboardingResumeStep);
    if (onClose)
        onClose();
}

} // namespace onboarding
