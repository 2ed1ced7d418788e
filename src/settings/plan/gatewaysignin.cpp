/*
 * Takes a sign-in token from a browser link to a stored account, one step handing over to the
 * next: signIn has the token verified, decide compares the incoming account with the current one
 * and asks where needed, adopt stores the token and then the provider row, and tell reports the
 * result. The time noted by start is the state that links the two ends: it lets an answer to a
 * recent request through without a question, and a successful adoption clears it. Verification and
 * refresh answer through callbacks, so the object may be gone by the time they run.
 */
#include "gatewaysignin.h"

#include "design/alerts.h"
#include "model/language.h"
#include "model/messages.h"
#include "presentation/chime.h"
#include "presentation/hud.h"
#include "providers/subscription.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace settings {

namespace {
using namespace std::chrono_literals;
using presentation::HUDModel;

/// A modal question with a confirming and a keeping button; true for the first.
bool ask(const QString &question, const QString &body, const QString &yes, const QString &no)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Tavrenix"), question);
    box.setInformativeText(body);
    QPushButton *confirm = box.addButton(yes, QMessageBox::AcceptRole);
    QPushButton *keep = box.addButton(no, QMessageBox::RejectRole);
    design::nameButtons(box);
    // The keeping button is the default, so pressing Enter by reflex changes nothing.
    box.setDefaultButton(keep);
    design::runAlert(box);
    // Dismissing the box with Escape also gives false, because the result is true for the
    // confirming button alone.
    return box.clickedButton() == confirm;
}

// The title is the same for each outcome; the tone and subtitle tell them apart.
void showHud(HUDModel::Tone tone, const QString &subtitle, std::chrono::milliseconds shownFor)
{
    HUDModel model;
    model.title = Language::pick(QStringLiteral("Plan"), QStringLiteral("Gói"));
    model.subtitle = subtitle;
    model.tone = tone;
    presentation::HUD::shared().show(model, shownFor);
}

} // namespace

// The subscription, store and chime are held by reference and not owned, so they must outlive this
// object.
GatewaySignIn::GatewaySignIn(Subscription &subscription, SettingsStore &store, presentation::Chime &chime, QObject *parent)
    : QObject(parent), m_subscription(subscription), m_store(store), m_chime(chime)
{
    // The handlers are plain function members, filled here with defaults that a caller can replace
    // after construction. They capture nothing, which is why the question texts they use are
    // static.
    confirmSwitch = [](const QString &current, const QString &incoming) {
        return ask(switchQuestion(), L::switchAccountBody(current, incoming),
                   Language::pick(QStringLiteral("Switch account"), QStringLiteral("Đổi tài khoản")),
                   Language::pick(QStringLiteral("Keep current account"), QStringLiteral("Giữ tài khoản hiện tại")));
    };
    confirmUnasked = [](const QString &incoming) {
        return ask(unaskedQuestion(),
                   Language::pick(QStringLiteral("A link just asked to sign this computer in as ") + incoming
                                      + QStringLiteral(". Only sign in if you just signed in with that account yourself."),
                                  QStringLiteral("Một liên kết vừa muốn đăng nhập máy này bằng ") + incoming
                                      + QStringLiteral(". Chỉ đăng nhập nếu chính bạn vừa đăng nhập bằng tài khoản đó.")),
                   Language::pick(QStringLiteral("Sign in"), QStringLiteral("Đăng nhập")),
                   Language::pick(QStringLiteral("Don't sign in"), QStringLiteral("Không đăng nhập")));
    };
    openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
}

QString GatewaySignIn::switchQuestion()
{
    return Language::pick(QStringLiteral("Switch this computer's Tavrenix account?"),
                          QStringLiteral("Đổi tài khoản Tavrenix trên máy này?"));
}

QString GatewaySignIn::unaskedQuestion()
{
    return Language::pick(QStringLiteral("Sign this computer in to Tavrenix?"),
                          QStringLiteral("Đăng nhập Tavrenix trên máy này?"));
}

std::optional<QString> GatewaySignIn::tokenIn(const QString &text)
{
    // The parsed form has its host lower-cased: the host is read from the text itself.
    static const QRegularExpression authority(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://([^/?#]*)"));
    const QRegularExpressionMatch match = authority.match(text);
    const QUrl link(text, QUrl::StrictMode);
    if (!match.hasMatch() || match.captured(1) != QLatin1String("activate") || !link.isValid() || !link.hasQuery())
        return std::nullopt;
    // By hand rather than QUrlQuery, which cannot tell "token" from "token=": only the second has a value.
    const QStringList items = link.query(QUrl::FullyEncoded).split(QLatin1Char('&'));
    // The first item named "token" settles the result, so later duplicates are not looked at.
    for (const QString &item : items) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        // Without an "=" the index is -1 and left(-1) returns the whole item, so a bare "token"
        // still matches here and is turned down just below. The name is decoded before comparing,
        // so "%74oken" matches too.
        if (QUrl::fromPercentEncoding(item.left(equals).toLatin1()) != QLatin1String("token"))
            continue;
        if (equals < 0)
            return std::nullopt;
        // Cuts at the first "=", so further ones stay in the value: "token=a=b%2Fc" gives "a=b/c".
        // A plus sign stays a plus sign, since percent-decoding does not turn it into a space.
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toLatin1());
    }
    return std::nullopt;
}

void GatewaySignIn::start()
{
    // Each call restarts the window, so the latest opening of the page is the one that counts.
    m_startedAt = now();
    openUrl(Subscription::connectURL());
}

bool GatewaySignIn::startedRecently() const
{
    // False when no start is pending. The limit is inclusive: a link coming back after exactly ten
    // minutes still counts.
    return m_startedAt && now() - *m_startedAt <= expectedWithin;
}

void GatewaySignIn::signIn(const QString &token)
{
    // The callbacks hold a guarded pointer and their own copy of the token, since both the object
    // and the caller's string may be gone when the answer arrives.
    QPointer<GatewaySignIn> self(this);
    m_subscription.verify(token, [self, token](std::optional<Account> incoming) {
        if (!self)
            return;
        if (!incoming) {
            self->tell(Outcome::rejected);
            return;
        }
        // Compare with the account signed in now, fetched first when it has not been yet.
        if (self->m_subscription.hasToken() && !self->m_subscription.account()) {
            // Without this step a stored token whose account is not loaded yet would look like
            // nobody being signed in, and the switch question would be skipped. If the refresh
            // brings no account, decide goes on as for a signed-out computer.
            self->m_subscription.refresh([self, token, account = *incoming] {
                if (self)
                    self->decide(token, account);
            });
            return;
        }
        self->decide(token, *incoming);
    });
}

void GatewaySignIn::decide(const QString &token, const Account &incoming)
{
    const std::optional<Account> &current = m_subscription.account();
    // A different address asks even right after start, because an account would be replaced. The
    // same address passes without a question, which renews the token of the account in use.
    if (current && current->email != incoming.email) {
        if (!confirmSwitch(current->email, incoming.email)) {
            emit finished(Outcome::declined);
            return;
        }
    } else if (!current && !startedRecently()) {
        // Nobody here asked for this link and there is no account to compare it with: it may be someone
        // else's, sent to sign this computer in to their account.
        if (!confirmUnasked(incoming.email)) {
            emit finished(Outcome::declined);
            return;
        }
    }
    adopt(token, incoming);
}

void GatewaySignIn::adopt(const QString &token, const Account &incoming)
{
    // The token goes first: if it cannot be stored, the provider row is not added and the start
    // time stays, so a retry within the window is not questioned.
    if (!m_subscription.adopt(token, incoming)) {
        tell(Outcome::notStored, Language::pick(QStringLiteral("couldn't save the sign-in on this computer — the secrets file could not be written"),
                                                QStringLiteral("không lưu được đăng nhập trên máy này — không ghi được file secrets")));
        return;
    }
    // One start vouches for one adoption. Another link arriving while signed out is questioned
    // again, even inside the ten minutes.
    m_startedAt.reset();
    const Status saved = m_store.saveChange([](SettingsStore &store) { store.ensureSubscriptionProvider(); });
    // A failed save still counts as activated, as the token is already stored; the error text
    // travels as the detail and changes what tell shows.
    tell(Outcome::activated, saved ? QString() : saved.error());
}

void GatewaySignIn::tell(Outcome outcome, const QString &detail)
{
    switch (outcome) {
    case Outcome::activated:
        if (detail.isEmpty()) {
            m_chime.play(presentation::Chime::Sound::success);
            showHud(HUDModel::Tone::success, Language::pick(QStringLiteral("Activated"), QStringLiteral("Đã kích hoạt")), 4s);
        } else {
            // Signed in, but the gateway did not reach the provider list: say so rather than "Activated".
            showHud(HUDModel::Tone::failure,
                    Language::pick(QStringLiteral("signed in, but the settings could not be saved — "),
                                   QStringLiteral("đã đăng nhập nhưng không lưu được cấu hình — "))
                        + detail,
                    6s);
        }
        break;
    case Outcome::rejected:
        showHud(HUDModel::Tone::failure,
                Language::pick(QStringLiteral("couldn't connect that account — try signing in again"),
                               QStringLiteral("không nối được tài khoản — thử đăng nhập lại")),
                6s);
        break;
    case Outcome::notStored: showHud(HUDModel::Tone::failure, detail, 6s); break;
    case Outcome::declined: break;
    }
    // Comes after the message, so listeners run once the user has been told. Declining shows
    // nothing, as the user has just made that choice.
    emit finished(outcome);
}

} // namespace settings
