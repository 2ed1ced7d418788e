#pragma once

#include "design/motion.h"
#include "providers/subscription.h"

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include <functional>

class QNetworkReply;
class QVBoxLayout;
class SettingsStore;

namespace settings {

class GatewaySignIn;

/// The account picture: loaded from `url` when it is a web address, otherwise (and while it loads, or when it
/// fails) the initial; a 32-point circle.
class Avatar : public QWidget {
    Q_OBJECT
public:
    Avatar(const QString &url, const QString &initial, QNetworkAccessManager &network, QWidget *parent = nullptr);
    ~Avatar() override;
    bool hasPicture() const { return !m_picture.isNull(); }
    QSize sizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_initial;
    QImage m_picture;
    QPointer<QNetworkReply> m_reply;
};

/// The bar of credits left: a track with a fill of `remaining / monthly`, grown from the leading edge once,
/// when first shown.
class CreditsBar : public QWidget {
    Q_OBJECT
public:
    CreditsBar(qint64 remaining, qint64 monthly, bool grown, QWidget *parent = nullptr);
    /// The share of the width the fill takes at rest (before the 2-point minimum).
    qreal fraction() const { return m_fraction; }
    bool isLow() const { return m_fraction < 0.1; }
    QSize sizeHint() const override { return {200, 5}; }

signals:
    void grown();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    qreal m_fraction;
    design::SpringValue m_scale;
};

/// The Plan tab: the gateway account (an invitation to sign in when there is none), its credits, tiers and the
/// plans on sale, with the account's two actions. Everything here acts at once, outside the window's Save.
/// Asks the gateway again each time it is shown. Main thread.
class SubscriptionSection : public QScrollArea {
    Q_OBJECT
public:
    SubscriptionSection(SettingsStore &store, Subscription &subscription, GatewaySignIn &signIn,
                        QWidget *parent = nullptr);

    /// Opens a browser page; QDesktopServices by default.
    std::function<void(const QUrl &)> openUrl;

    /// Signs out and saves the removal of the managed provider row alone, keeping other unsaved edits. When
    /// the token cannot be removed nothing changes and the tab says so.
    void removeFromThisComputer();
    /// Where "Manage plan" and "Update card" go: the account's manage address when it is a web address,
    /// else the account page.
    static QUrl manageAddress(const Account &account);
    /// Whether the status is one of the two current ones (compared exactly).
    static bool isCurrent(const Account &account);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *pitchCard();
    QWidget *activeCard(const Account &account);
    QWidget *tiersCard(const QList<Tier> &tiers);
    QWidget *plansCard();
    QWidget *footer(const Account &account);

    SettingsStore &m_store;
    Subscription &m_subscription;
    GatewaySignIn &m_signIn;
    QVBoxLayout *m_column = nullptr;
    // What the pieces show, to rebuild only when it changes.
    std::optional<Account> m_shownAccount;
    QList<Plan> m_shownPlans;
    std::optional<QString> m_shownPlansError;
    bool m_signOutFailed = false;
    bool m_built = false;
    bool m_creditsShown = false;
};

class SettingsNav;

/// The Plan tab of the settings window, on the window's store and the application's gateway client.
QWidget *buildPlanTab(SettingsStore &store, SettingsNav &nav);

} // namespace settings
