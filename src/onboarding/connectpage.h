#pragma once

#include "onboarding/gatewayservices.h"
#include "onboarding/templatechoice.h"
#include "settings/providertemplate.h"

#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;
class Secrets;
class SettingsStore;

namespace design {
class PlainTextField;
class Segmented;
} // namespace design

namespace settings {
class KeyButtons;
} // namespace settings

namespace onboarding {

/// One own provider row's key entry: a masked field whose key goes straight to the secrets file, and whether
/// a key is stored.
class KeyRow : public QWidget {
    Q_OBJECT
public:
    KeyRow(const QString &label, const QString &model, const QString &account, Secrets &secrets,
           QWidget *parent = nullptr);
    /// Stores the trimmed key; on failure the key stays in the field and the reason shows.
    void save();
    bool hasKey() const { return m_hasKey; }
    design::PlainTextField *field() const { return m_field; }
    settings::KeyButtons *buttons() const { return m_buttons; }
    QString statusText() const;

private:
    void showStatus(const QString &failure = QString());

    QString m_account;
    Secrets &m_secrets;
    bool m_hasKey = false;
    design::PlainTextField *m_field;
    settings::KeyButtons *m_buttons;
    QWidget *m_dot;
    QLabel *m_status;
};

/// The picked server's entry: its address, model and an optional key, kept by "Use this server".
class ServerForm : public QWidget {
    Q_OBJECT
public:
    ServerForm(const std::optional<ProviderConfig> &row, bool hasKey, QWidget *parent = nullptr);
    design::PlainTextField *address() const { return m_address; }
    design::PlainTextField *model() const { return m_model; }
    design::PlainTextField *key() const { return m_key; }
    QAbstractButton *useButton() const { return m_use; }
    QString statusText() const;
    /// After a use: whether the server was kept and with a key, or what failed.
    void showResult(TemplateChoice::ServerOutcome outcome, bool hasKey);

signals:
    void useClicked();

private:
    design::PlainTextField *m_address;
    design::PlainTextField *m_model;
    design::PlainTextField *m_key;
    QAbstractButton *m_use;
    QWidget *m_dot;
    QLabel *m_status;
};

/// The gateway plan card: the signed-in account with its credits, or an invitation to sign in.
class PlanCard : public QWidget {
    Q_OBJECT
public:
    PlanCard(const GatewayServices &services, QWidget *parent = nullptr);
    bool isSignedIn() const;
    /// The button the card shows now: "Sign in", "Update card", "Get a plan", or none.
    QAbstractButton *button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();

    GatewayServices m_services;
    QWidget *m_content = nullptr;
    QAbstractButton *m_button = nullptr;
};

/// The "Source" page: sign in to the gateway, or pick a provider template and store its key.
class ConnectPage : public QWidget {
    Q_OBJECT
public:
    ConnectPage(SettingsStore &store, const GatewayServices &services, TemplateChoice &choice,
                QWidget *parent = nullptr);

    /// Writes the store's provider rows to providers.json when they changed, leaving the other unsaved edits
    /// unsaved.
    static void applyProviders(SettingsStore &store);

    /// Picks `from`, or un-picks it when it is picked already.
    void pick(ProviderTemplate::Value from);
    PlanCard *planCard() const { return m_card; }
    design::Segmented *picker() const { return m_picker; }
    QList<KeyRow *> keyRows() const;
    /// The entry of a picked server, else null.
    ServerForm *serverForm() const { return m_server; }
    bool showsHint() const;

private:
    void rebuildKeyRows();
    /// Puts the Tab order in the order of the page, top to bottom.
    void orderTabs();
    void useServer();

    SettingsStore &m_store;
    GatewayServices m_services;
    TemplateChoice &m_choice;
    PlanCard *m_card;
    design::Segmented *m_picker;
    QLabel *m_hint;
    QWidget *m_rows = nullptr;
    ServerForm *m_server = nullptr;
    QVBoxLayout *m_section;
    QStringList m_rowIdentities;
};

} // namespace onboarding
