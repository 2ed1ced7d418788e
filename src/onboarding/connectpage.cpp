/*
 * Lets the user reach an AI service by signing in on the plan card, or by picking a provider and
 * entering a key or a server address. ConnectPage passes picks and server entries to
 * TemplateChoice together with the settings store, and the store's changed signal leads back to
 * rebuildKeyRows, so the key rows are derived from the stored providers. Keys typed in a KeyRow go
 * straight to Secrets instead. PlanCard follows Subscription and builds its contents anew on each
 * change. As rebuilding replaces widgets that take focus, the page sets the Tab order again
 * afterwards.
 */
#include "connectpage.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/controls.h"
#include "design/drawing.h"
#include "design/logomark.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "model/messages.h"
#include "onboardingpieces.h"
#include "providers/providersconfig.h"
#include "providers/secrets.h"
#include "providers/subscription.h"
#include "settings/plan/gatewaysignin.h"
#include "settings/providers/keybuttons.h"
#include "settings/settingsstore.h"
#include "templatechoice.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace onboarding {

namespace {

constexpr qreal riseOf = 18;

design::TextLabel *text(const QString &words, qreal points, QFont::Weight weight, design::PaletteColor color,
                        QWidget *parent)
{
    auto *label = new design::TextLabel(words, color, design::uiFont(points, weight), parent);
    label->setWordWrap(true);
    return label;
}

/// The small round dot of the key status.
class Dot : public QWidget {
public:
    explicit Dot(QWidget *parent) : QWidget(parent) { setFixedSize(6, 6); }
    // Assigning it does not repaint the dot; showStatusOn calls update() after the change. The
    // colour is resolved for this widget at paint time.
    design::PaletteColor color = design::Palette::warn;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color.in(this));
        painter.drawEllipse(rect());
    }
};

/// Paints the status beside a key or a server: accent dot and muted text when good, else both in warn.
void showStatusOn(QWidget *dot, QLabel *status, bool good, const QString &text)
{
    // Both casts are unchecked: the caller must pass a Dot and a design::TextLabel, as KeyRow and
    // ServerForm do. Dot is local to this source file, so code outside can hold it only through a
    // base type.
    auto *painted = static_cast<Dot *>(dot);
    painted->color = good ? design::Palette::accent : design::Palette::warn;
    painted->update();
    auto *label = static_cast<design::TextLabel *>(status);
    label->setColor(good ? design::Palette::muted : design::Palette::warn);
    label->setText(text);
}

QString savedEncrypted()
{
    return Language::pick(QStringLiteral("saved, encrypted"), QStringLiteral("đã lưu, mã hoá"));
}

} // namespace

KeyRow::KeyRow(const QString &label, const QString &model, const QString &account, Secrets &secrets, QWidget *parent)
    : QWidget(parent)
    , m_account(account)
    , m_secrets(secrets)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_field = new design::PlainTextField(QStringLiteral("sk-…"), true, content);
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setFixedWidth(240);
    m_field->setAccessibleName(label);
    m_buttons = new settings::KeyButtons(content);
    m_buttons->setHasKey(false);
    m_buttons->setCanSave(false);
    m_dot = new Dot(content);
    m_status = new design::TextLabel(QString(), design::Palette::warn, design::uiFont(11), content);
    row->addWidget(m_field, 0, Qt::AlignVCenter);
    row->addWidget(m_buttons, 0, Qt::AlignVCenter);
    auto *status = new QHBoxLayout;
    status->setSpacing(5);
    status->addWidget(m_dot, 0, Qt::AlignVCenter);
    status->addWidget(m_status, 0, Qt::AlignVCenter);
    row->addLayout(status);
    row->addStretch();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new design::Field(label, content, model, this));

    // Uses the same trim as save(), so a field of blanks does not offer Save. Return reaches
    // save() without passing this test, which is why save() checks for an empty key itself.
    connect(m_field, &QLineEdit::textChanged, this,
            [this](const QString &typed) { m_buttons->setCanSave(!typed.trimmed().isEmpty()); });
    onReturn(m_field, [this] { save(); });
    connect(m_buttons, &settings::KeyButtons::saveClicked, this, &KeyRow::save);
    // Only the presence of a key is kept. The stored key is not put into the field, which starts
    // empty even when the status says that one is saved.
    m_hasKey = m_secrets.key(m_account).has_value();
    showStatus();
}

void KeyRow::save()
{
    const QString key = m_field->text().trimmed();
    if (key.isEmpty())
        return;
    // Success needs both a true result from setKey and the same text read back, so a store that
    // accepts a key but returns something else counts as a failure. After a failed write the &&
    // skips the read.
    const bool stored = m_secrets.setKey(key, m_account) && m_secrets.key(m_account) == key;
    // Asked anew instead of being copied from `stored`: when replacing a key fails, the older one
    // may still be there, and m_hasKey then stays true while the failure is shown.
    m_hasKey = m_secrets.key(m_account).has_value();
    if (!stored) {
        // The typed key is not lost: it stays for another try, with the reason beside it.
        showStatus(Language::pick(QStringLiteral("couldn't save the key"), QStringLiteral("không lưu được key")));
        return;
    }
    // Cleared only once the key has been read back. The textChanged signal this sends also
    // switches Save off again.
    m_field->clear();
    showStatus();
}

QString KeyRow::statusText() const
{
    return m_status->text();
}

// A failure outranks the key state: with a key stored and a failure given, the dot is in warn and
// the failure is the text. An empty string means no failure, and then m_hasKey alone decides
// between the two remaining texts.
void KeyRow::showStatus(const QString &failure)
{
    showStatusOn(m_dot, m_status, m_hasKey && failure.isEmpty(),
                 !failure.isEmpty() ? failure
                 : m_hasKey         ? savedEncrypted()
                                    : Language::pick(QStringLiteral("no key yet"), QStringLiteral("chưa có key")));
}

// Fills in the address and model of an existing row, but of its key the form learns only `hasKey`,
// so the key field starts empty. The form stores nothing itself: Return in one of its fields and
// the button both emit useClicked, and the owner answers through showResult.
ServerForm::ServerForm(const std::optional<ProviderConfig> &row, bool hasKey, QWidget *parent) : QWidget(parent)
{
    const auto field = [this](const QString &placeholder, const QString &name, int width) {
        auto *edit = new design::PlainTextField(placeholder, true);
        edit->setFixedWidth(width);
        edit->setAccessibleName(name);
        onReturn(edit, [this] { emit useClicked(); });
        return edit;
    };
    const QString addressName = Language::pick(QStringLiteral("Address"), QStringLiteral("Địa chỉ"));
    const QString keyName = Language::pick(QStringLiteral("Key"), QStringLiteral("Key"));
    m_address = field(QStringLiteral("http://127.0.0.1:8080/v1"), addressName, 210);
    m_model = field(Language::pick(QStringLiteral("model name"), QStringLiteral("tên model")),
                    Language::pick(QStringLiteral("Model"), QStringLiteral("Model")), 120);
    m_key = field(Language::pick(QStringLiteral("key, if it asks for one"), QStringLiteral("key, nếu server đòi")),
                  keyName, 150);
    m_key->setEchoMode(QLineEdit::Password);
    if (row) {
        m_address->setText(row->baseURL);
        m_model->setText(row->model);
    }
    const auto line = [](std::initializer_list<QWidget *> widgets) {
        auto *layout = new QHBoxLayout;
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        for (QWidget *widget : widgets)
            layout->addWidget(widget, 0, Qt::AlignVCenter);
        layout->addStretch();
        return layout;
    };
    const QString useTitle = Language::pick(QStringLiteral("Use this server"), QStringLiteral("Dùng server này"));
    auto *use = new design::GhostButton(useTitle, QString(), true);
    use->setAccessibleName(useTitle);
    m_use = use;
    connect(use, &QAbstractButton::clicked, this, &ServerForm::useClicked);
    m_dot = new Dot(nullptr);
    m_status = new design::TextLabel(QString(), design::Palette::warn, design::uiFont(11));

    // One labelled row, as every entry of the page: the server's fields, then the button and what it did.
    auto *content = new QWidget;
    auto *lines = new QVBoxLayout(content);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    // The fields, the button, the dot and the status are made without a parent. Adding their line
    // to `lines`, which is already installed on `content`, makes them children of `content`.
    lines->addLayout(line({m_address, m_model, m_key}));
    lines->addLayout(line({use, m_dot, m_status}));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new design::Field(addressName, content, QString(), this));
    // A row from the settings is shown as if it had just been used, so the status says whether a
    // key is stored with it. Without a row no outcome fits, and the text is set directly, in warn.
    if (row)
        showResult(TemplateChoice::ServerOutcome::used, hasKey);
    else
        showStatusOn(m_dot, m_status, false,
                     Language::pick(QStringLiteral("any OpenAI-compatible server, not in use yet"),
                                    QStringLiteral("server nào tương thích OpenAI cũng được, chưa dùng")));
}

QString ServerForm::statusText() const
{
    return m_status->text();
}

// The key field is cleared only on success, so after a refused address or a failed save the typed
// key is still there for another try. `hasKey` counts only when both failures are ruled out: used
// with `hasKey` false reads "saved, no key needed", while keyNotStored reads "couldn't save the
// key" whatever `hasKey` says.
void ServerForm::showResult(TemplateChoice::ServerOutcome outcome, bool hasKey)
{
    using Outcome = TemplateChoice::ServerOutcome;
    const bool used = outcome == Outcome::used;
    if (used)
        m_key->clear();
    showStatusOn(m_dot, m_status, used,
                 outcome == Outcome::notAnAddress ? Language::pick(QStringLiteral("not an http:// address"),
                                                                   QStringLiteral("chưa phải địa chỉ http://"))
                 : outcome == Outcome::keyNotStored
                     ? Language::pick(QStringLiteral("couldn't save the key"), QStringLiteral("không lưu được key"))
                 : hasKey ? savedEncrypted()
                          : Language::pick(QStringLiteral("saved, no key needed"), QStringLiteral("đã lưu, không cần key")));
}

PlanCard::PlanCard(const GatewayServices &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(14);
    row->addWidget(new design::LogoMark(36, true, this), 0, Qt::AlignTop);
    // Comes after the row layout and the logo, because rebuild() adds the content to that layout,
    // behind the logo.
    rebuild();
    connect(m_services.subscription, &Subscription::changed, this, &PlanCard::rebuild);
}

// Needs both the managed key and a loaded account. With a key but no account yet, the card still
// offers to sign in. rebuild() dereferences account() only after this has returned true.
bool PlanCard::isSignedIn() const
{
    return m_services.secrets->key(Subscription::managedID).has_value() && m_services.subscription->account();
}

void PlanCard::rebuild()
{
    delete m_content;
    // The old button was a child of m_content and went with it, so the pointer must not outlive
    // it. The signed-in branch may leave it null, and orderTabs() then finds no button to include.
    m_button = nullptr;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    settings::GatewaySignIn *signIn = m_services.signIn;
    if (isSignedIn()) {
        const Account &account = *m_services.subscription->account();
        auto *top = new QHBoxLayout;
        top->setSpacing(6);
        top->addWidget(new design::SymbolIcon(QStringLiteral("checkmark.circle.fill"), 14, design::Palette::accent,
                                              QFont::Medium, m_content));
        top->addWidget(text(Language::pick(QStringLiteral("Activated"), QStringLiteral("Đã kích hoạt")), 14,
                            QFont::DemiBold, design::Palette::ink, m_content));
        top->addStretch();
        top->addWidget(text(account.planName(), 12, QFont::Normal, design::Palette::muted, m_content));
        column->addLayout(top);
        column->addWidget(text(L::creditsLeft(int(account.remaining), int(account.monthlyCredits)), 12, QFont::Normal,
                               design::Palette::muted, m_content));
        QUrl target;
        // A failed payment comes first, whatever the status: an account that is "active" with
        // paymentFailed true gets "Update card", not "Get a plan". A missing paymentFailed counts
        // as false. An account that is active or trialing with no failed payment gets no button at
        // all.
        if (account.paymentFailed.value_or(false)) {
            m_button = new design::GhostButton(Language::pick(QStringLiteral("Update card"), QStringLiteral("Cập nhật thẻ")),
                                               QString(), false, m_content);
            target = Subscription::accountURL();
        } else if (account.status != QLatin1String("active") && account.status != QLatin1String("trialing")) {
            m_button = new design::GhostButton(Language::pick(QStringLiteral("Get a plan"), QStringLiteral("Mua gói")),
                                               QString(), false, m_content);
            target = Subscription::plansURL();
        }
        if (m_button) {
            column->addSpacing(4);
            column->addWidget(m_button, 0, Qt::AlignLeft);
            // `target` is a local variable, so the handler takes a copy; a reference would dangle
            // once rebuild() returns.
            connect(m_button, &QAbstractButton::clicked, this, [signIn, target] { signIn->openUrl(target); });
        }
    } else {
        column->addWidget(text(Language::pick(QStringLiteral("Use Tavrenix's AI — no key of your own needed."),
                                              QStringLiteral("Dùng AI của Tavrenix, không cần key riêng.")),
                               14, QFont::DemiBold, design::Palette::ink, m_content));
        column->addWidget(
            text(Language::pick(QStringLiteral("Sign in and you get trial credits. After that it's monthly; each use "
                                               "spends a few credits."),
                                QStringLiteral("Đăng nhập là có credit dùng thử. Sau đó trả theo tháng, mỗi lần dùng "
                                               "trừ một ít credit.")),
                 12, QFont::Normal, design::Palette::muted, m_content));
        m_button = new design::PillButton(Language::pick(QStringLiteral("Sign in"), QStringLiteral("Đăng nhập")),
                                          QString(), true, m_content);
        column->addSpacing(6);
        column->addWidget(m_button, 0, Qt::AlignLeft);
        // Nothing here waits for the outcome. The card changes its contents only when
        // Subscription::changed runs rebuild().
        connect(m_button, &QAbstractButton::clicked, this, [signIn] { signIn->start(); });
    }
    if (m_button)
        m_button->setAccessibleName(m_button->text());
    // The cast holds because the constructor installed a QHBoxLayout. The stretch of 1 gives the
    // content the width that the logo leaves.
    static_cast<QHBoxLayout *>(layout())->addWidget(m_content, 1);
}

// Asks for the account on every show event, which Qt also sends when a minimised window is
// restored, so refresh() can run several times for one page. New data reaches the card through
// Subscription::changed; until then the present content stays.
void PlanCard::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_services.subscription->refresh();
}

void PlanCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    design::paintRoundedRect(painter, QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 16,
                             design::Palette::raised.in(this), design::Palette::accent.in(this, 0.55), 1.5);
}

// Builds the fixed parts first and the provider entries last, because rebuildKeyRows() uses
// m_section, m_picker, m_hint and m_card and they must all exist by then.
ConnectPage::ConnectPage(SettingsStore &store, const GatewayServices &services, TemplateChoice &choice,
                         QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_services(services)
    , m_choice(choice)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Heading(
        Language::pick(QStringLiteral("Connect an AI"), QStringLiteral("Kết nối AI")),
        Language::pick(QStringLiteral("Tavrenix needs an AI service to rewrite text. Signing in is all it takes — new "
                                      "accounts come with trial credits — or paste your own key if you have one."),
                       QStringLiteral("Tavrenix cần một dịch vụ AI để viết lại chữ. Đăng nhập là xong — tài khoản mới "
                                      "có sẵn credit dùng thử — hoặc dán key riêng nếu bạn đã có.")),
        this));
    column->addSpacing(24);
    // Made before the page itself connects to Subscription::changed. Qt calls slots in the order
    // of their connection, so the card has its new button by the time orderTabs() asks for it.
    m_card = new PlanCard(services, this);
    column->addWidget(m_card);
    column->addSpacing(26);

    auto *section = new QWidget(this);
    m_section = new QVBoxLayout(section);
    m_section->setContentsMargins(0, 0, 0, 0);
    m_section->setSpacing(12);
    m_section->addWidget(new design::Eyebrow(
        Language::pick(QStringLiteral("Or bring your own key"), QStringLiteral("Hoặc dùng key của bạn")), section));
    m_hint = text(Language::pick(QStringLiteral("Already have OpenRouter, Anthropic, or a server running on this computer? "
                                                "Plug it straight in — the app takes no cut."),
                                 QStringLiteral("Đã có tài khoản OpenRouter, Anthropic, hay một server chạy ngay trên "
                                                "máy? Cắm thẳng vào, app không thu thêm đồng nào.")),
                  12, QFont::Normal, design::Palette::muted, section);
    m_section->addWidget(m_hint);
    QList<design::Segmented::Option> options;
    for (const ProviderTemplate::Value from : {ProviderTemplate::openAI, ProviderTemplate::gemini,
                                               ProviderTemplate::anthropic, ProviderTemplate::openRouter})
        options.append({int(from), ProviderTemplate::label(from)});
    // Each option carries its enum number, which the activated handler below casts back to a
    // ProviderTemplate value. This one is added apart from the loop because its label is written
    // here instead of coming from ProviderTemplate::label.
    options.append({int(ProviderTemplate::custom),
                    Language::pick(QStringLiteral("Own server"), QStringLiteral("Server riêng"))});
    // With nothing picked yet, the picker gets an invalid QVariant instead of an option's number.
    const std::optional<ProviderTemplate::Value> picked = m_choice.picked();
    m_picker = new design::Segmented(options, picked ? QVariant(int(*picked)) : QVariant(), false, section);
    m_picker->setAccessibleName(Language::pick(QStringLiteral("Provider"), QStringLiteral("Nhà cung cấp")));
    m_section->addWidget(m_picker, 0, Qt::AlignLeft);
    connect(m_picker, &design::Segmented::activated, this,
            [this](const QVariant &value) { pick(ProviderTemplate::Value(value.toInt())); });
    column->addWidget(section);
    column->addSpacing(20);
    auto *notice = new design::Notice(
        design::Notice::Kind::info,
        Language::pick(QStringLiteral("The text you select is sent to an AI service (through Tavrenix's server on a "
                                      "plan). Tavrenix doesn't keep it; history stays on this computer."),
                       QStringLiteral("Đoạn bạn bôi đen được gửi tới dịch vụ AI để xử lý (qua máy chủ Tavrenix nếu "
                                      "dùng gói). Tavrenix không lưu lại nội dung; lịch sử chỉ nằm trên máy này.")),
        this);
    column->addWidget(notice);
    column->addStretch();
    design::reveal(m_card, 2, riseOf);
    design::reveal(section, 3, riseOf);
    design::reveal(notice, 4, riseOf);

    rebuildKeyRows();
    connect(&store, &SettingsStore::changed, this, &ConnectPage::rebuildKeyRows);
    // After the card's own rebuild, which makes its button anew.
    connect(services.subscription, &Subscription::changed, this, &ConnectPage::orderTabs);
}

void ConnectPage::pick(ProviderTemplate::Value from)
{
    // A store change made in here may already run rebuildKeyRows() through the changed signal. The
    // call below costs little in that case, since equal identities leave the key rows alone.
    m_choice.pick(m_store, from, *m_services.secrets);
    // Read back instead of using `from`, so the picker shows what the choice holds after the call.
    const std::optional<ProviderTemplate::Value> picked = m_choice.picked();
    m_picker->setSelection(picked ? QVariant(int(*picked)) : QVariant(), true);
    // The store may not have changed (a server without its address yet), but the entries follow the choice.
    rebuildKeyRows();
}

// Runs on the form's useClicked, so m_server is set. The call below may change the store and so
// run rebuildKeyRows() in the middle of this method; m_server can still be used afterwards because
// the form is kept for as long as the custom server stays picked.
void ConnectPage::useServer()
{
    Secrets &secrets = *m_services.secrets;
    const TemplateChoice::ServerOutcome outcome = m_choice.useServer(
        m_store, secrets, m_server->address()->text(), m_server->model()->text(), m_server->key()->text());
    // The key is looked up after the call, since the answer depends on what was just stored and
    // under which row id.
    m_server->showResult(outcome, secrets.key(m_choice.rowId()).has_value());
    // The address as it is kept.
    const auto &rows = m_store.providers().providers;
    const auto row = std::ranges::find(rows, m_choice.rowId(), &ProviderConfig::id);
    // The kept address may differ from the typed one, so the field takes it over. After a refusal
    // the text stays as typed, ready to be corrected.
    if (outcome == TemplateChoice::ServerOutcome::used && row != rows.end())
        m_server->address()->setText(row->baseURL);
}

// Searches only the present m_rows, so entries that are hidden and waiting for deletion are not
// returned. Children are listed in the order they were made, which here is the order of the stored
// providers, and orderTabs() builds on that.
QList<KeyRow *> ConnectPage::keyRows() const
{
    return m_rows ? m_rows->findChildren<KeyRow *>() : QList<KeyRow *>();
}

bool ConnectPage::showsHint() const
{
    // isHidden() reports the hint's own flag, so the answer also holds while the page is not on
    // screen, when isVisible() would be false.
    return !m_hint->isHidden();
}

void ConnectPage::rebuildKeyRows()
{
    // The picked server has one entry for as long as it is picked, so that using it keeps the focus where it
    // is. A key row starts afresh only when its id or server changes, so typing survives other edits.
    const bool serverPicked = m_choice.picked() == ProviderTemplate::custom;
    const QString serverId = serverPicked ? m_choice.rowId() : QString();
    // True only when the pick and the presence of the form disagree. A form already shown for a
    // picked server is therefore left alone, with whatever is typed in it.
    if (serverPicked != (m_server != nullptr)) {
        delete m_server;
        m_server = nullptr;
        if (serverPicked) {
            const auto &all = m_store.providers().providers;
            const auto row = std::ranges::find(all, serverId, &ProviderConfig::id);
            // When the choice has no row id yet, or its row is no longer in the store, the form
            // starts blank.
            const std::optional<ProviderConfig> server =
                row == all.end() || serverId.isEmpty() ? std::nullopt : std::optional(*row);
            m_server = new ServerForm(server, server && m_services.secrets->key(serverId).has_value(),
                                      m_section->parentWidget());
            connect(m_server, &ServerForm::useClicked, this, &ConnectPage::useServer);
            // Placed by index right below the picker, because m_rows may already be at the end of
            // the section and appending would put the form after it.
            m_section->insertWidget(m_section->indexOf(m_picker) + 1, m_server);
        }
    }
    // One entry for each key row, in stored order: id "a" with base URL "u" gives "a|u". Adding,
    // removing, moving or readdressing such a row changes the list, while a new model name does
    // not.
    QStringList identities;
    bool anyOwn = serverPicked;
    for (const ProviderConfig &row : m_store.providers().providers) {
        if (row.kind == ProviderKind::subscription)
            continue;
        // Counts a provider without a keychain account too, so the hint can be hidden while no key
        // row is shown.
        anyOwn = true;
        // The picked server is left out because its key is entered in the server form; a key row
        // as well would give the same key two fields.
        if (row.keychainAccount && row.id != serverId)
            identities << row.id + QLatin1Char('|') + row.baseURL;
    }
    m_hint->setHidden(anyOwn);
    if (m_rows && identities == m_rowIdentities) {
        // Needed even though the rows stay, since the server form may have come or gone above.
        orderTabs();
        return;
    }
    m_rowIdentities = identities;
    if (m_rows) {
        // Later, as the change may come from a click inside the old entries.
        m_rows->hide();
        // Once hidden, the old entries take no room in the layout. They leave it when the event
        // loop deletes them.
        m_rows->deleteLater();
    }
    m_rows = new QWidget(m_section->parentWidget());
    auto *rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);
    for (const ProviderConfig &row : m_store.providers().providers) {
        // Must select the same providers as the loop that fills `identities`. If the two tests
        // differed, a row could be on screen whose changes the comparison above does not notice.
        if (row.kind == ProviderKind::subscription || !row.keychainAccount || row.id == serverId)
            continue;
        rows->addWidget(new KeyRow(row.name.isEmpty() ? row.id : row.name, row.model, *row.keychainAccount,
                                   *m_services.secrets, m_rows));
    }
    // An empty list takes no room: the page is full with the server's entry.
    m_rows->setVisible(rows->count() > 0);
    m_section->addWidget(m_rows);
    orderTabs();
}

// Sets the order from top to bottom: the card's button if it has one, the picker, the server form
// if it is there, then the field and buttons of each key row. It has to run after every rebuild,
// as the new widgets know nothing of the earlier order.
void ConnectPage::orderTabs()
{
    // Entries built later would otherwise join the Tab order at its end, after the footer.
    QList<QWidget *> order;
    if (QWidget *button = m_card->button())
        order << button;
    order << m_picker;
    if (m_server)
        order << m_server->address() << m_server->model() << m_server->key() << m_server->useButton();
    for (KeyRow *row : keyRows())
        order << row->field() << row->buttons()->saveButton() << row->buttons()->removeButton();
    // Each call puts one widget right after the one before it, so the pairs have to run from the
    // front: for A, B, C first (A, B), then (B, C). A list that holds only the picker makes no
    // call.
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void ConnectPage::applyProviders(SettingsStore &store)
{
    saveOnNext(store, &SettingsStore::setProviders, store.providers(), ProvidersConfig::load());
}

} // namespace onboarding
