#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class SettingsStore;
class Subscription;
struct Account;

namespace presentation {
class Chime;
}

namespace settings {

/// Signing in to the gateway through the browser: opens the sign-in page, and adopts the token that the page's
/// link back into the application carries, after checking it with the gateway and, when the link could have
/// come from someone else, asking the user. Shared by the Plan tab, the onboarding and the application shell.
/// Main thread.
class GatewaySignIn final : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    /// How long after opening the sign-in page its link is taken as the answer to it.
    static constexpr std::chrono::minutes expectedWithin{10};

    enum class Outcome {
        activated,
        rejected,  ///< the gateway did not accept the token (or could not be reached)
        declined,  ///< the user said no
        notStored, ///< the token could not be stored; nothing changed
    };

    GatewaySignIn(Subscription &subscription, SettingsStore &store, presentation::Chime &chime,
                  QObject *parent = nullptr);

    /// The token of a sign-in link: host exactly "activate" (letter case included, so the text as given) and a
    /// query whose first "token" item has a value (an empty one included); absent for anything else.
    static std::optional<QString> tokenIn(const QString &link);

    /// Opens the gateway's sign-in page in the browser and notes the time, so that the link coming back is
    /// known to answer it.
    void start();
    /// Whether start() ran in the last ten minutes.
    bool startedRecently() const;

    /// Checks `token` with the gateway, asks where needed, stores it, adds the managed provider row to the
    /// configuration and tells the user. Returns at once; `finished` follows.
    void signIn(const QString &token);

    /// Asked before replacing the signed-in account (e-mail addresses of the current and the incoming one);
    /// true switches. The default is a modal question.
    std::function<bool(const QString &current, const QString &incoming)> confirmSwitch;
    /// Asked before adopting a link that no sign-in of this application asked for; true adopts. The default
    /// is a modal question.
    std::function<bool(const QString &incoming)> confirmUnasked;
    /// Opens a browser page; QDesktopServices by default.
    std::function<void(const QUrl &)> openUrl;
    /// The time source of the sign-in window.
    std::function<Clock::time_point()> now = [] { return Clock::now(); };

    /// The question texts, in the interface language.
    static QString switchQuestion();
    static QString unaskedQuestion();

signals:
    void finished(Outcome outcome);

private:
    void decide(const QString &token, const Account &incoming);
    void adopt(const QString &token, const Account &incoming);
    void tell(Outcome outcome, const QString &detail = QString());

    Subscription &m_subscription;
    SettingsStore &m_store;
    presentation::Chime &m_chime;
    std::optional<Clock::time_point> m_startedAt;
};

} // namespace settings
