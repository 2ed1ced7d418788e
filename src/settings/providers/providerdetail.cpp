/*
 * Edits one provider row, found by id in the store, either as a short plan form or as three cards
 * for connection, key and advanced extras. A change by the user goes through edit(), which alters
 * a fresh copy of the row and gives it to the store; refresh() brings the simple fields back in
 * line when the store, the advanced switch or the subscription changes. The header and body
 * editors are filled by sync() instead, so text that is still being typed is not replaced. API
 * keys take another path: they go straight to the secrets store under the account name the row
 * holds, and m_keyAccount and m_hasKey remember the last lookup.
 */
#include "providerdetail.h"

#include "design/buttons.h"
#include "design/codeeditor.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/motion.h"
#include "design/palette.h"
#include "jsontext.h"
#include "keybuttons.h"
#include "model/language.h"
#include "model/messages.h"
#include "providers/secrets.h"
#include "providers/subscription.h"
#include "settings/listpieces.h"
#include "settings/modelfield.h"
#include "settings/providertemplate.h"
#include "settings/settingsnav.h"
#include "settings/settingsstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace settings {

using design::Palette::accent;
using design::Palette::muted;
using design::Palette::warn;

/// The small round status mark beside a key or plan line.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget *parent) : QWidget(parent) { setFixedSize(6, 6); }
    void setColor(design::PaletteColor color)
    {
        // The palette entry is kept and turned into a colour only when painting, for this widget.
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color.in(this));
        painter.drawEllipse(QRectF(rect()));
    }

private:
    design::PaletteColor m_color = warn;
};

namespace {

// The order is the card's place in the reveal: connection or plan 0, key 1, advanced 2.
design::Card *card(QWidget *content, int order)
{
    auto *result = new design::Card(content, 14);
    design::reveal(result, order, 8);
    return result;
}

design::PlainTextField *textField(const QString &label, const QString &placeholder, bool mono)
{
    auto *field = new design::PlainTextField(placeholder, mono);
    // The visible caption belongs to the surrounding Field, so the input needs the name itself for
    // screen readers.
    field->setAccessibleName(label);
    return field;
}

/// Sets `text` unless the field already shows it, so the caret stays where the user left it.
void showText(QLineEdit *field, const QString &text)
{
    // setText() does not emit textEdited, which the name, base URL and key name fields listen to,
    // so showing a value does not write it back to the store.
    if (field && field->text() != text)
        field->setText(text);
}

/// A caption or message line of 11-point text that wraps.
design::TextLabel *note(const QString &text, design::PaletteColor color)
{
    auto *label = new design::TextLabel(text, color, design::uiFont(11));
    label->setWordWrap(true);
    return label;
}

/// The label of a group that opens and closes: a chevron and the caption in the eyebrow style.
class Disclosure : public QAbstractButton {
public:
    explicit Disclosure(const QString &title, QWidget *parent = nullptr) : QAbstractButton(parent)
    {
        setText(title);
        setAccessibleName(title);
        // The checked state is the open state: it picks the chevron here and drives the content's
        // visibility through toggled.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFont(design::uiFont(10, QFont::Bold));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The caption is drawn from x = 18, so the 20 extra leave 2 at the right: a caption 100 wide
    // asks for 120.
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(caption()) + 20, 20}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the 12-point chevron: at a height of 20 it starts at y = 4.
        const QRectF mark(0, (height() - 12) / 2.0, 12, 12);
        design::paintSymbol(painter, isChecked() ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                            mark, design::Palette::muted.in(this));
        painter.setPen(design::Palette::faint.in(this));
        painter.drawText(rect().adjusted(18, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, caption());
    }

private:
    // Upper case is for display only; text() and the accessible name keep the normal spelling.
    // Measuring and painting both use this, so the width fits.
    QString caption() const { return text().toUpper(); }
};

} // namespace

ProviderDetail::ProviderDetail(SettingsStore &store, SettingsNav &nav, const QString &id, SettingsServices services,
                               QWidget *parent)
    : QWidget(parent), m_store(store), m_nav(nav), m_id(id), m_services(services)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::optional<ProviderConfig> current = row();
    // Decided once, from the row as it is now. The form is not rebuilt later, and which widgets
    // exist depends on this flag, so other methods must check it before touching them. An id
    // without a row gets the custom form.
    m_managed = current && current->kind == ProviderKind::subscription;
    layout->addWidget(m_managed ? buildManaged() : buildCustom());
    // The editors and key widgets that sync() fills exist only in the custom form. It runs before
    // refresh() so that m_keyAccount is already set when refresh() compares it with the row.
    if (!m_managed)
        sync();
    refresh();
    connect(&m_store, &SettingsStore::changed, this, &ProviderDetail::refresh);
    connect(&m_nav, &SettingsNav::showAdvancedChanged, this, &ProviderDetail::refresh);
    if (m_managed && m_nav.subscription) {
        // Connected before the refresh is asked for, so that a change it reports is not missed.
        connect(m_nav.subscription, &Subscription::changed, this, &ProviderDetail::refresh);
        m_nav.subscription->refresh();
    }
}

QLabel *ProviderDetail::keyStatus() const { return m_keyStatus; }
QLabel *ProviderDetail::keyError() const { return m_keyError; }
QLabel *ProviderDetail::headersWarning() const { return m_headersWarning; }
QLabel *ProviderDetail::bodyWarning() const { return m_bodyWarning; }
QLabel *ProviderDetail::planSummary() const { return m_planSummary; }

// Returns a copy from the store's edited list, or nothing once the row is gone. Callers must
// handle the empty case, as this widget can outlive its row.
std::optional<ProviderConfig> ProviderDetail::row() const
{
    for (const ProviderConfig &candidate : m_store.providers().providers)
        if (candidate.id == m_id)
            return candidate;
    return std::nullopt;
}

// Reads the row anew for each change, so an edit to one field does not carry stale values of the
// others. Does nothing when the row no longer exists.
void ProviderDetail::edit(const std::function<void(ProviderConfig &)> &change)
{
    std::optional<ProviderConfig> current = row();
    if (!current)
        return;
    change(*current);
    m_store.updateProvider(*current);
}

QCheckBox *ProviderDetail::buildEnableSwitch()
{
    const QString title = Language::pick("Enable this provider", "Bật nguồn AI này");
    auto *toggle = new design::CheckBox(title);
    toggle->setFont(design::uiFont(11));
    connect(toggle, &QCheckBox::toggled, this, [this](bool on) { edit([&](ProviderConfig &r) { r.enabled = on; }); });
    return toggle;
}

QWidget *ProviderDetail::buildManaged()
{
    auto *body = new QWidget;
    QVBoxLayout *layout = design::column(body, 10);

    auto *planLine = new QWidget(body);
    auto *plan = new QHBoxLayout(planLine);
    plan->setContentsMargins(0, 0, 0, 0);
    plan->setSpacing(6);
    plan->addWidget(new design::Eyebrow(Language::pick("Plan", "Gói"), planLine));
    plan->addStretch(1);
    // The dot and summary start as a warning without text; refresh() sets them from the
    // subscription's account.
    m_planDot = new StatusDot(planLine);
    plan->addWidget(m_planDot);
    m_planSummary = new design::TextLabel(QString(), warn, design::uiFont(11), planLine);
    plan->addWidget(m_planSummary);
    layout->addWidget(planLine);

    const QString tier = Language::pick("Tier", "Mức");
    layout->addWidget(new design::Field(
        tier, buildModelField(tier, QStringLiteral("quick")),
        Language::pick("Any tier runs any preset; an individual preset can override it in its Model field.",
            "Mức nào cũng chạy được mọi lệnh; lệnh riêng lẻ đè được mức này ở ô Model.")));

    m_enabled = buildEnableSwitch();
    layout->addWidget(new design::Field(Language::pick("Status", "Trạng thái"), m_enabled));
    layout->addWidget(new design::Notice(
        design::Notice::Kind::info,
        Language::pick("Tavrenix manages this provider. Sign in, see your credits and get a plan in the Plan tab.",
            "Nguồn AI này do Tavrenix quản. Đăng nhập, xem credit và mua gói ở tab Gói.")));

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *manage = new MiniButton(Language::pick("Manage plan", "Quản lý gói"), QStringLiteral("creditcard"));
    // Moves the settings window to the plan section; nothing about the plan is changed from here.
    connect(manage, &QAbstractButton::clicked, this, [this] { m_nav.setSection(SettingsNav::plan); });
    actions->addWidget(manage);
    layout->addLayout(actions);
    return card(body, 0);
}

// Shared by both forms. It sets m_modelPicker and m_model, which refresh() uses before it looks at
// m_managed, so either form must call it exactly once.
ModelField *ProviderDetail::buildModelField(const QString &label, const QString &placeholder)
{
    m_modelPicker = new ModelField(m_services.catalog, placeholder);
    m_model = m_modelPicker->textField();
    m_model->setAccessibleName(label);
    connect(m_modelPicker, &ModelField::edited, this, [this](const QString &text) {
        edit([&](ProviderConfig &r) { r.model = text; });
    });
    return m_modelPicker;
}

QWidget *ProviderDetail::buildCustom()
{
    auto *form = new QWidget;
    QVBoxLayout *layout = design::column(form, 14);
    layout->addWidget(buildConnectionCard());
    layout->addWidget(buildKeyCard());
    layout->addWidget(buildAdvancedCard());
    return form;
}

QWidget *ProviderDetail::buildConnectionCard()
{
    auto *body = new QWidget;
    QVBoxLayout *layout = design::column(body, 10);

    const QString nameLabel = Language::pick("Name", "Tên");
    m_name = textField(nameLabel, QStringLiteral("Gemini Flash"), false);
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        edit([&](ProviderConfig &r) { r.name = text; });
    });
    layout->addWidget(new design::Field(nameLabel, m_name, L::providerIDHint(m_id)));

    // Kind, base URL and model sit in one container so that refresh() can hide them together; name
    // and status stay outside and are seen by everyone.
    m_advancedConnection = new QWidget(body);
    QVBoxLayout *advanced = design::column(m_advancedConnection, 10);
    const QString kindLabel = Language::pick("Kind", "Kiểu");
    m_kind = new QComboBox;
    m_kind->setAccessibleName(kindLabel);
    m_kind->setFixedWidth(240);
    // The raw value stored with an item is what refresh() searches for and what the handler below
    // turns back into a kind, so item order and wording can change freely.
    m_kind->addItem(QStringLiteral("Anthropic Messages API"), rawValue(ProviderKind::anthropic));
    m_kind->addItem(QStringLiteral("OpenAI-compatible"), rawValue(ProviderKind::openaiCompatible));
    // activated fires only for a choice by the user, so setCurrentIndex() in refresh() does not
    // write to the row.
    connect(m_kind, &QComboBox::activated, this, [this](int index) {
        if (const auto kind = providerKind(m_kind->itemData(index).toString()))
            edit([&](ProviderConfig &r) { r.kind = *kind; });
    });
    advanced->addWidget(new design::Field(kindLabel, design::leadingRow({m_kind})));

    const QString baseLabel = QStringLiteral("Base URL");
    // The template's address is only the placeholder; it does not reach the row unless the user
    // types it.
    m_baseURL = textField(baseLabel, ProviderTemplate::row(ProviderTemplate::openRouter).baseURL, true);
    connect(m_baseURL, &QLineEdit::textEdited, this, [this](const QString &text) {
        edit([&](ProviderConfig &r) { r.baseURL = text; });
    });
    advanced->addWidget(new design::Field(baseLabel, m_baseURL));

    const QString modelLabel = QStringLiteral("Model");
    advanced->addWidget(new design::Field(modelLabel, buildModelField(modelLabel, QStringLiteral("google/gemini-3.7-flash"))));
    layout->addWidget(m_advancedConnection);

    m_enabled = buildEnableSwitch();
    layout->addWidget(new design::Field(Language::pick("Status", "Trạng thái"), m_enabled));
    return card(body, 0);
}

QWidget *ProviderDetail::buildKeyCard()
{
    auto *body = new QWidget;
    QVBoxLayout *layout = design::column(body, 10);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new design::Eyebrow(QStringLiteral("API key")));
    header->addStretch(1);
    // Dot and text share a widget so that both vanish together for a row that uses no key.
    m_keyStatusLine = new QWidget;
    auto *status = new QHBoxLayout(m_keyStatusLine);
    status->setContentsMargins(0, 0, 0, 0);
    status->setSpacing(5);
    m_keyDot = new StatusDot(m_keyStatusLine);
    status->addWidget(m_keyDot);
    m_keyStatus = new design::TextLabel(QString(), warn, design::uiFont(11), m_keyStatusLine);
    status->addWidget(m_keyStatus);
    header->addWidget(m_keyStatusLine);
    layout->addLayout(header);

    const QString keyNameLabel = Language::pick("Key name", "Tên key");
    m_keyName = textField(keyNameLabel, QStringLiteral("openrouter"), true);
    connect(m_keyName, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Cleared means the row uses no key; anything else is kept as typed.
        edit([&](ProviderConfig &r) { r.keychainAccount = text.isEmpty() ? std::nullopt : std::optional(text); });
    });
    // The whole field is kept, caption and hint included, because refresh() shows it only in
    // advanced mode.
    m_keyNameRow = new design::Field(keyNameLabel, m_keyName,
                                     Language::pick("Leave empty if the server runs locally and needs no key.",
                                         "Để trống nếu server chạy local và không cần key."));
    layout->addWidget(m_keyNameRow);

    const QString newKeyLabel = Language::pick("New key", "Key mới");
    m_key = textField(newKeyLabel, QStringLiteral("sk-…"), true);
    m_key->setEchoMode(QLineEdit::Password); // never shown, and never copied out of the field
    m_key->setFixedWidth(240);
    m_keyButtons = new KeyButtons;
    m_keyRow = new design::Field(newKeyLabel, design::leadingRow({m_key, m_keyButtons}, 8));
    layout->addWidget(m_keyRow);
    m_keyError = note(QString(), warn);
    m_keyError->hide();
    layout->addWidget(m_keyError);

    // Listens to textChanged and not textEdited, so that clearing the field in code after a save
    // also disables Save. Text of spaces only counts as empty.
    connect(m_key, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_keyButtons->setCanSave(!text.trimmed().isEmpty()); });
    // Return is not held back by the disabled Save button, so storeKey() checks for blank text
    // itself.
    connect(m_key, &QLineEdit::returnPressed, this, &ProviderDetail::storeKey);
    connect(m_keyButtons, &KeyButtons::saveClicked, this, &ProviderDetail::storeKey);
    connect(m_keyButtons, &KeyButtons::removeClicked, this, &ProviderDetail::removeKey);
    return card(body, 1);
}

QWidget *ProviderDetail::buildAdvancedCard()
{
    auto *body = new QWidget;
    QVBoxLayout *layout = design::column(body, 10);

    auto *toggle = new Disclosure(Language::pick("Advanced headers and body", "Header và body nâng cao"));
    layout->addWidget(toggle);
    m_advancedToggle = toggle;

    m_advancedContent = new QWidget;
    QVBoxLayout *content = design::column(m_advancedContent, 12);

    auto *headers = new QWidget;
    QVBoxLayout *headerLines = design::column(headers, 4);
    const QString headersCaption = Language::pick("Extra headers — one “Name: value” per line", "Header thêm — mỗi dòng “Tên: giá trị”");
    headerLines->addWidget(note(headersCaption, design::Palette::faint));
    m_headers = new design::CodeEditor(54, false);
    m_headers->setAccessibleName(headersCaption);
    m_headers->textEdit()->setAccessibleName(headersCaption);
    headerLines->addWidget(m_headers);
    m_headersWarning = note(Language::pick("A header with a line break or another control character in its name or value is "
                                "not allowed — these headers will not be saved or sent.",
                                "Header có ký tự xuống dòng hay ký tự điều khiển khác trong tên hoặc giá trị là không "
                                "hợp lệ — các header này sẽ không được lưu hay gửi đi."),
                            warn);
    // Hidden until headersEdited() finds text it refuses; the wording is fixed, so only visibility
    // changes.
    m_headersWarning->hide();
    headerLines->addWidget(m_headersWarning);
    content->addWidget(headers);

    auto *bodyGroup = new QWidget;
    QVBoxLayout *bodyLines = design::column(bodyGroup, 4);
    const QString bodyCaption = Language::pick("Extra fields for the request body (JSON) — for example ",
                                    "Field thêm vào request body (JSON) — ví dụ ")
                              + QStringLiteral("{\"reasoning\": {\"effort\": \"low\"}}");
    bodyLines->addWidget(note(bodyCaption, design::Palette::faint));
    m_body = new design::CodeEditor(72, false);
    m_body->setAccessibleName(bodyCaption);
    m_body->textEdit()->setAccessibleName(bodyCaption);
    bodyLines->addWidget(m_body);
    m_bodyWarning = note(Language::pick("This JSON is not valid — it will not be saved.",
                             "JSON chưa hợp lệ — phần này sẽ không được lưu."),
                         warn);
    m_bodyWarning->hide();
    bodyLines->addWidget(m_bodyWarning);
    content->addWidget(bodyGroup);

    // Matches the toggle, which starts unchecked. From here on its toggled signal keeps the two in
    // step.
    m_advancedContent->hide();
    layout->addWidget(m_advancedContent);
    connect(toggle, &QAbstractButton::toggled, m_advancedContent, &QWidget::setVisible);
    connect(m_headers, &design::CodeEditor::textChanged, this, &ProviderDetail::headersEdited);
    connect(m_body, &design::CodeEditor::textChanged, this, &ProviderDetail::bodyEdited);

    // Kept as a member so refresh() can hide the whole card, not just its content.
    m_advancedCard = card(body, 2);
    return m_advancedCard;
}

// Loads what refresh() leaves alone: the two editors, the key field and their messages. Invalid
// text is not in the row, and even valid JSON typed on one line comes back spread over several, so
// refilling the editors on each store change would disturb the typing.
void ProviderDetail::sync()
{
    const std::optional<ProviderConfig> current = row();
    if (!current)
        return;
    m_headers->setText(JSONText::string(current->extraHeaders));
    m_body->setText(JSONText::string(current->extraBody));
    // The marks are cleared after the texts are set, so nothing shown by a change handler on the
    // way remains.
    m_body->setInvalid(false);
    m_bodyWarning->hide();
    m_headers->setInvalid(false);
    m_headersWarning->hide();
    m_key->clear();
    m_keyError->hide();
    lookUpKey(current->keychainAccount);
}

// Updates the widgets from the row and runs on each store change, including those caused by this
// widget's own edits. It must therefore not set off another edit: signals are blocked or not
// emitted for values set in code, and fields that already match are left alone.
void ProviderDetail::refresh()
{
    const std::optional<ProviderConfig> current = row();
    if (!current)
        return;
    const bool advanced = SettingsNav::showAdvanced();
    // toggled fires for changes made in code too, and would send the value straight back to the
    // store.
    m_enabled->blockSignals(true);
    m_enabled->setChecked(current->enabled);
    m_enabled->blockSignals(false);
    showText(m_model, current->model);
    m_modelPicker->setProvider(*current);

    if (m_managed) {
        const Subscription *subscription = m_nav.subscription;
        // Without a subscription object the row is shown as not activated, just as without an
        // account.
        const auto &account = subscription ? subscription->account() : std::nullopt;
        m_planDot->setColor(account ? accent : warn);
        m_planSummary->setColor(account ? muted : warn);
        m_planSummary->setText(account ? account->planName() + QStringLiteral(" · ")
                                             + L::creditsLeft(int(account->remaining), int(account->monthlyCredits))
                                       : Language::pick("Not activated", "Chưa kích hoạt"));
        // The widgets used below are not built for a managed row.
        return;
    }

    showText(m_name, current->name);
    showText(m_baseURL, current->baseURL);
    showText(m_keyName, current->keychainAccount.value_or(QString()));
    m_kind->setCurrentIndex(m_kind->findData(rawValue(current->kind)));
    m_advancedConnection->setVisible(advanced);
    m_keyNameRow->setVisible(advanced);
    // The status follows the key name as it is edited, typed or brought back by Discard, never the name it
    // replaced.
    if (current->keychainAccount != m_keyAccount)
        lookUpKey(current->keychainAccount);
    else
        showKeyState(); // a save can make the row's key its own to remove
    // An empty key name means the row needs no key, so status and entry field go away; naming a
    // key brings them back.
    const bool keyed = current->keychainAccount.has_value();
    m_keyStatusLine->setVisible(keyed);
    m_keyRow->setVisible(keyed);
    // Shown outside advanced mode as well when the row already has headers or a body, so settings
    // that affect its requests are not hidden from the user.
    m_advancedCard->setVisible(advanced || current->extraHeaders || current->extraBody);
}

// The account is remembered together with the result, which lets refresh() skip the lookup while
// the name stays the same. Only whether a key exists is kept, not the key. No account or no
// secrets store counts as no key.
void ProviderDetail::lookUpKey(const std::optional<QString> &account)
{
    m_keyAccount = account;
    m_hasKey = account && m_nav.secrets && m_nav.secrets->key(*account);
    showKeyState();
}

// Redraws from m_hasKey without asking the secrets store again.
void ProviderDetail::showKeyState()
{
    m_keyDot->setColor(m_hasKey ? accent : warn);
    m_keyStatus->setColor(m_hasKey ? muted : warn);
    m_keyStatus->setText(m_hasKey ? Language::pick("saved, encrypted", "đã lưu, mã hoá") : Language::pick("no key yet", "chưa có key"));
    // Remove needs both a stored key and an account this row may clear. The second can change
    // while the key does not, which is why refresh() calls this even for an unchanged name.
    m_keyButtons->setHasKey(m_hasKey && removableAccount());
}

std::optional<QString> ProviderDetail::removableAccount() const
{
    const std::optional<ProviderConfig> current = row();
    if (!current || !current->keychainAccount)
        return std::nullopt;
    const QString &account = *current->keychainAccount;
    // The key of the row as saved is its own to remove. Another name typed in is removable only while no other
    // row, saved or edited, uses it: Remove must never reach a key that another provider depends on.
    for (const ProviderConfig &saved : m_store.savedProviders().providers)
        if (saved.id == m_id && saved.keychainAccount == account)
            return account;
    // Takes in both lists, as an edit may still be saved or dropped. If this row was saved with
    // "a" and now reads "b", "b" can be removed only when no other row has it in either list;
    // otherwise the answer is empty and the Remove button stays hidden.
    for (const ProvidersConfig *config : {&m_store.savedProviders(), &m_store.providers()})
        for (const ProviderConfig &other : config->providers)
            if (other.id != m_id && other.keychainAccount == account)
                return std::nullopt;
    return account;
}

// An empty message hides the line, so success and failure can use the same call.
void ProviderDetail::showKeyError(const QString &message)
{
    m_keyError->setText(message);
    m_keyError->setVisible(!message.isEmpty());
}

void ProviderDetail::storeKey()
{
    const std::optional<ProviderConfig> current = row();
    // Stops when the row is gone, names no key or the field is blank, so a blank entry cannot
    // replace a stored key.
    if (!current || !current->keychainAccount || m_key->text().trimmed().isEmpty())
        return;
    const QString account = *current->keychainAccount;
    const bool stored = m_nav.secrets && m_nav.secrets->setKey(m_key->text(), account);
    if (stored) {
        // Clearing also disables Save through textChanged.
        m_key->clear();
        showKeyError({});
    } else {
        // The typed key stays in the field, so nothing is lost and the user can try again.
        showKeyError(Language::pick("The key could not be saved — it is still in the field. Check that the settings folder "
                         "can be written, then try again.",
                         "Chưa lưu được key — key vẫn còn trong ô. Kiểm tra thư mục cài đặt có ghi được không rồi "
                         "thử lại."));
    }
    // Asks the store again after success and failure alike, so the status shows what is really
    // there and not what was attempted.
    lookUpKey(account);
}

void ProviderDetail::removeKey()
{
    // Checked again at the click rather than trusting that the button was visible, because rows
    // may have changed since it was last shown.
    const std::optional<QString> removable = removableAccount();
    if (!removable)
        return;
    const QString account = *removable;
    // Removal uses the same setKey() as saving, with a null string in place of a key. No secrets
    // store counts as a failure and shows the message.
    const bool removed = m_nav.secrets && m_nav.secrets->setKey(QString(), account);
    showKeyError(removed ? QString()
                         : Language::pick("The key could not be removed — check that the settings folder can be written.",
                               "Chưa xoá được key — kiểm tra thư mục cài đặt có ghi được không."));
    lookUpKey(account);
}

void ProviderDetail::headersEdited(const QString &text)
{
    // Unsafe text is refused whole: the row keeps the headers it had.
    const bool unsafe = JSONText::hasUnsafeHeader(text);
    m_headers->setInvalid(unsafe);
    m_headersWarning->setVisible(unsafe);
    // Lines without a colon are skipped, so a half-typed "X-A" alone leaves the row without
    // headers until the colon follows. Emptying the editor removes them all.
    if (!unsafe)
        edit([&](ProviderConfig &r) { r.extraHeaders = JSONText::headers(text); });
}

// Runs on each change of the text. A half-typed object fails to parse, so the row keeps its last
// good body while the warning shows.
void ProviderDetail::bodyEdited(const QString &text)
{
    const Result<std::optional<JSONText::Body>> parsed = JSONText::parse(text);
    m_body->setInvalid(!parsed);
    m_bodyWarning->setVisible(!parsed);
    // Blank text stores no body at all, while "{}" stores an empty one; both appear as empty text
    // when the editor is next filled.
    if (parsed)
        edit([&](ProviderConfig &r) { r.extraBody = parsed.value(); });
}

} // namespace settings
