#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class Secrets;

/// A model tier open to an account.
struct Tier {
    /// The model name the gateway's chat endpoint accepts for this tier.
    QString code;
    QString name;
    QString description;
    qint64 creditCost = 0;
    bool operator==(const Tier &) const = default;
};

/// The signed-in account as the gateway reports it.
struct Account {
    QString email;
    QString name;
    QString avatarUrl;
    QString plan;
    QString status;
    qint64 remaining = 0;
    qint64 monthlyCredits = 0;
    std::optional<QDateTime> periodEnd;
    bool cancelAtPeriodEnd = false;
    std::optional<bool> paymentFailed;
    QList<Tier> tiers;
    std::optional<QString> manageUrl;

    /// `plan`, or "No plan yet" in the interface language.
    QString planName() const;
    /// The first character of the name (else of the e-mail address) upper-cased; "?" when both are empty.
    QString initial() const;
    bool operator==(const Account &) const = default;
};

/// A plan on offer.
struct Plan {
    QString code;
    QString name;
    qint64 priceCents = 0;
    qint64 monthlyCredits = 0;
    bool operator==(const Plan &) const = default;
};

/// The client of the maker's gateway account: verifies a sign-in token, keeps the token in the secrets file
/// under `managedID`, and publishes the signed-in account and the plans. Every address derives from one
/// base address, a build setting that TAVRENIX_GATEWAY overrides (even when set to an empty value), read at
/// every use. The application owns one instance; main thread only (the static addresses: any thread).
class Subscription : public QObject {
    Q_OBJECT
public:
    /// The secrets-file account of the gateway token, and the id and key account of the managed row.
    static inline const QString managedID = QStringLiteral("morvella");

    static QString gateway();
    /// The base of every gateway API request and the base URL of the managed provider row.
    static QString apiBase();
    static QUrl connectURL();
    static QUrl accountURL();
    static QUrl plansURL();
    static QUrl supportURL();
    /// The purchase page of `plan`; the code is percent-encoded, so it can only ever be the one query value.
    static QUrl buyURL(const QString &plan);
    /// Whether an address from the gateway's answers may be opened or loaded: http and https only.
    static bool isWebAddress(const QUrl &url);

    /// An account answer: the account, or an empty optional for a JSON null; absent when it does not decode.
    static std::optional<std::optional<Account>> decodeAccount(const QByteArray &json);
    /// A plans answer; absent when it does not decode.
    static std::optional<QList<Plan>> decodePlans(const QByteArray &json);

    Subscription(QNetworkAccessManager &network, Secrets &secrets, QObject *parent = nullptr);

    const std::optional<Account> &account() const { return m_account; }
    const QList<Plan> &plans() const { return m_plans; }
    bool loading() const { return m_loading; }
    const std::optional<QString> &error() const { return m_error; }
    /// Whether a gateway token is stored on this computer.
    bool hasToken() const;
    /// The network the client talks over, for the account picture.
    QNetworkAccessManager &network() { return m_network; }

    /// Asks the gateway whom `token` (trimmed) belongs to; `done` gets the account, or absent on any
    /// failure (a token holding a control character is not sent), later. Changes nothing.
    void verify(const QString &token, std::function<void(std::optional<Account>)> done);
    /// Stores the token and publishes the account; false, publishing nothing, when the token could not be
    /// stored.
    bool adopt(const QString &token, const Account &account);
    /// Re-reads the account with the stored token; `done` runs when the answer is published. An answer that
    /// comes back after the token was removed or replaced is dropped.
    void refresh(std::function<void()> done = {});
    /// Fills the plans when there are none yet; `done` runs when they are published.
    void loadPlans(std::function<void()> done = {});
    /// Why the last plans request brought no plans; absent while one is out or after one succeeded.
    const std::optional<QString> &plansError() const { return m_plansError; }
    /// Forgets the token and the account on this computer; nothing is sent. False, changing nothing, when the
    /// token could not be removed.
    [[nodiscard]] bool signOut();

signals:
    /// The account, plans, loading state or error changed.
    void changed();

private:
    QNetworkAccessManager &m_network;
    Secrets &m_secrets;
    std::optional<Account> m_account;
    QList<Plan> m_plans;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_plansError;
};
