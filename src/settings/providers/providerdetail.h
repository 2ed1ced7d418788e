#pragma once

#include "providers/providersconfig.h"
#include "settings/settingsservices.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class SettingsStore;

namespace design {
class CodeEditor;
class TextLabel;
} // namespace design

namespace settings {

class ModelField;

class KeyButtons;
class SettingsNav;
class StatusDot;

/// The editor of one provider row, found in the store by its id. The managed gateway row shows its plan,
/// tier and switch with a way to the Plan tab; any other row its connection, its key and (with advanced
/// options, or when it has them) extra headers and body. Field edits go into the store and wait for its
/// Save; keys go to the secrets file at once and are never shown back.
class ProviderDetail : public QWidget {
    Q_OBJECT
public:
    ProviderDetail(SettingsStore &store, SettingsNav &nav, const QString &id, SettingsServices services = {},
                   QWidget *parent = nullptr);

    QString id() const { return m_id; }
    bool isManaged() const { return m_managed; }

    /// Stores the typed key under the row's key name; a failed write keeps the text and says so.
    void storeKey();
    /// Removes the key stored under the row's key name when it is the row's own (removableAccount); the typed
    /// text stays.
    void removeKey();

    // For tests.
    QLineEdit *nameField() const { return m_name; }
    QComboBox *kindPicker() const { return m_kind; }
    QLineEdit *baseURLField() const { return m_baseURL; }
    QLineEdit *modelField() const { return m_model; }
    /// The model field's (the managed row's tier field's) picker of the row's own models.
    ModelField *modelPicker() const { return m_modelPicker; }
    QCheckBox *enableSwitch() const { return m_enabled; }
    QLineEdit *keyNameField() const { return m_keyName; }
    QLineEdit *keyField() const { return m_key; }
    KeyButtons *keyButtons() const { return m_keyButtons; }
    QLabel *keyStatus() const;
    QLabel *keyError() const;
    QWidget *advancedCard() const { return m_advancedCard; }
    QAbstractButton *advancedToggle() const { return m_advancedToggle; }
    design::CodeEditor *headersEditor() const { return m_headers; }
    design::CodeEditor *bodyEditor() const { return m_body; }
    QLabel *headersWarning() const;
    QLabel *bodyWarning() const;
    QLabel *planSummary() const;
    bool hasKey() const { return m_hasKey; }

private:
    std::optional<ProviderConfig> row() const;
    void edit(const std::function<void(ProviderConfig &)> &change);
    QWidget *buildManaged();
    QWidget *buildCustom();
    QWidget *buildConnectionCard();
    QWidget *buildKeyCard();
    QWidget *buildAdvancedCard();
    QCheckBox *buildEnableSwitch();
    /// The row's model (the managed row's tier) with the picker of the row's models.
    ModelField *buildModelField(const QString &label, const QString &placeholder);
    /// Fills the texts and the key state from the row.
    void sync();
    /// Shows the row's current values and what the advanced switch reveals.
    void refresh();
    /// Shows whether the secrets file holds a key under `account`.
    void lookUpKey(const std::optional<QString> &account);
    void showKeyState();
    /// The key name whose key Remove may delete: the row's saved one, or a name no other row uses.
    std::optional<QString> removableAccount() const;
    void showKeyError(const QString &message);
    void headersEdited(const QString &text);
    void bodyEdited(const QString &text);

    SettingsStore &m_store;
    SettingsNav &m_nav;
    const QString m_id;
    bool m_managed = false;
    bool m_hasKey = false;
    /// The key name `m_hasKey` is about.
    std::optional<QString> m_keyAccount;

    QLineEdit *m_name = nullptr;
    QWidget *m_advancedConnection = nullptr;
    QComboBox *m_kind = nullptr;
    QLineEdit *m_baseURL = nullptr;
    QLineEdit *m_model = nullptr;
    ModelField *m_modelPicker = nullptr;
    SettingsServices m_services;
    QCheckBox *m_enabled = nullptr;
    QWidget *m_keyStatusLine = nullptr;
    StatusDot *m_keyDot = nullptr;
    design::TextLabel *m_keyStatus = nullptr;
    QWidget *m_keyNameRow = nullptr;
    QLineEdit *m_keyName = nullptr;
    QWidget *m_keyRow = nullptr;
    QLineEdit *m_key = nullptr;
    KeyButtons *m_keyButtons = nullptr;
    design::TextLabel *m_keyError = nullptr;
    QWidget *m_advancedCard = nullptr;
    QAbstractButton *m_advancedToggle = nullptr;
    QWidget *m_advancedContent = nullptr;
    design::CodeEditor *m_headers = nullptr;
    design::TextLabel *m_headersWarning = nullptr;
    design::CodeEditor *m_body = nullptr;
    design::TextLabel *m_bodyWarning = nullptr;
    StatusDot *m_planDot = nullptr;
    design::TextLabel *m_planSummary = nullptr;
};

} // namespace settings
