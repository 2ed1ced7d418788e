/*
 * Talks to the gateway over HTTP and turns its JSON answers into the account and plans that the
 * interface shows. Answers are decoded strictly: one missing required member or wrong type rejects
 * the whole answer, so no half-filled account is published. The stored token is the reference for
 * the account state: it is written before an account is adopted, removed before one is forgotten,
 * and compared again when a refresh returns. Changes to the published state are followed by the
 * changed signal, and completion callbacks run after it.
 */
#include "subscription.h"

#include "model/graphemes.h"
#include "model/language.h"
#include "providerhttp.h"
#include "secrets.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

QString root()
{
    QString base = Subscription::gateway();
    // One trailing slash is dropped because the callers append paths that begin with one: "base/"
    // and "base" both lead to "base/v1".
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Member names arrive in snake case; like the decoder they were written for, "monthly_credits" matches the
// field monthlyCredits and a name without underscores matches as it is.
QString camelCase(const QString &key)
{
    const QStringList words = key.split(QLatin1Char('_'), Qt::SkipEmptyParts);
    // Fewer than two words means there is nothing to join, so "_plan" stays "_plan". The test also
    // covers a name made only of underscores, whose word list is empty and has no first element to
    // take.
    if (!key.contains(QLatin1Char('_')) || words.size() <= 1)
        return key;
    // The first word is lowered and later ones get a capital: "cancel_at_period_end" becomes
    // "cancelAtPeriodEnd".
    QString out = words.first().toLower();
    for (qsizetype i = 1; i < words.size(); ++i)
        out += words[i].left(1).toUpper() + words[i].mid(1).toLower();
    return out;
}

/// An object's members under their camel-case names; fields are read with typed getters that note failure.
class Fields {
public:
    explicit Fields(const QJsonObject &object)
    {
        // Two members that map to the same name, such as "monthly_credits" and "monthlyCredits",
        // share one entry, and the one visited later wins.
        for (auto it = object.begin(); it != object.end(); ++it)
            m_members.insert(camelCase(it.key()), it.value());
    }
    bool ok() const { return m_ok; }

    QString string(const char *name) { return optionalString(name, true).value_or(QString()); }
    std::optional<QString> optionalString(const char *name, bool required = false)
    {
        const QJsonValue v = present(name, required);
        if (v.isUndefined())
            return std::nullopt;
        // Failure is sticky: a later good field cannot turn it back to true. Callers can therefore
        // read all their fields first and ask ok() once, before using any of the values.
        m_ok = m_ok && v.isString();
        return v.toString();
    }
    qint64 integer(const char *name)
    {
        const QJsonValue v = present(name, true);
        // A whole number written as 3.0 passes and 3.5 fails. The bound lies just under the
        // largest qint64, about 9.22e18, so the cast on the next line stays in range; that cast is
        // evaluated even when toInteger has no need of the fallback.
        const bool integral = v.isDouble() && std::trunc(v.toDouble()) == v.toDouble() && std::fabs(v.toDouble()) < 9.2e18;
        m_ok = m_ok && integral;
        // toInteger keeps integers exact where a double would round them, above 2 to the power of
        // 53.
        return integral ? v.toInteger(qint64(v.toDouble())) : 0;
    }
    std::optional<bool> optionalBool(const char *name, bool required = false)
    {
        const QJsonValue v = present(name, required);
        if (v.isUndefined())
            return std::nullopt;
        m_ok = m_ok && v.isBool();
        return v.toBool();
    }
    bool boolean(const char *name) { return optionalBool(name, true).value_or(false); }
    /// An internet date-time: date, time and zone, no fractional seconds.
    std::optional<QDateTime> optionalDate(const char *name)
    {
        // The pattern is needed because Qt's ISO parser also takes looser forms, such as a date
        // alone or a time without a zone. The parser is needed too: month 13 fits the digits but
        // gives an invalid date.
        static const QRegularExpression form(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(Z|[+-]\d{2}:\d{2})$)"));
        const QJsonValue v = present(name, false);
        if (v.isUndefined())
            return std::nullopt;
        const QDateTime date = QDateTime::fromString(v.toString(), Qt::ISODate);
        m_ok = m_ok && v.isString() && form.match(v.toString()).hasMatch() && date.isValid();
        return date;
    }
    QJsonArray array(const char *name)
    {
        const QJsonValue v = present(name, true);
        m_ok = m_ok && v.isArray();
        return v.toArray();
    }

private:
    // Missing and null read alike: undefined. A required one fails the answer.
    QJsonValue present(const char *name, bool required)
    {
        // A name that is not in the table yields a default QJsonValue, which is null, so both
        // tests below are needed to treat absence in one way.
        const QJsonValue v = m_members.value(QLatin1String(name));
        if (v.isUndefined() || v.isNull()) {
            m_ok = m_ok && !required;
            return QJsonValue(QJsonValue::Undefined);
        }
        return v;
    }

    QHash<QString, QJsonValue> m_members;
    bool m_ok = true;
};

std::optional<Tier> decodeTier(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    Fields f(value.toObject());
    Tier tier{f.string("code"), f.string("name"), f.string("description"), f.integer("creditCost")};
    // Checked after the four reads, since a failed read still returns a placeholder such as an
    // empty string or 0.
    return f.ok() ? std::optional(tier) : std::nullopt;
}

// Any top-level JSON value, null included, which QJsonDocument alone does not take.
std::optional<QJsonValue> parseValue(const QByteArray &json)
{
    QJsonParseError error;
    // Wrapping makes the value an array element: "null" becomes "[null]" and parses. The size test
    // rejects what the brackets would otherwise let through: an empty body becomes "[]" with no
    // element, and "1,2" becomes an array of two.
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + json + "]", &error);
    if (error.error != QJsonParseError::NoError || wrapped.array().size() != 1)
        return std::nullopt;
    return wrapped.array().first();
}

QString undecodable()
{
    return Language::pick(QStringLiteral("the gateway's answer could not be read"),
                          QStringLiteral("không đọc được câu trả lời của gateway"));
}

} // namespace

QString Subscription::gateway()
{
    if (qEnvironmentVariableIsSet("TAVRENIX_GATEWAY"))
        return qEnvironmentVariable("TAVRENIX_GATEWAY");
    return QStringLiteral(TVX_BUILTIN_GATEWAY);
}

QString Subscription::apiBase() { return root() + QStringLiteral("/v1"); }
QUrl Subscription::connectURL() { return QUrl(root() + QStringLiteral("/auth/app")); }
QUrl Subscription::accountURL() { return QUrl(root() + QStringLiteral("/account")); }
QUrl Subscription::plansURL() { return QUrl(root() + QStringLiteral("/plans")); }
QUrl Subscription::supportURL() { return QUrl(root() + QStringLiteral("/support")); }
QUrl Subscription::buyURL(const QString &plan)
{
    // A code like "a&b" is sent as "a%26b", so the ampersand does not start a second parameter.
    return QUrl(root() + QStringLiteral("/buy?plan=") + QString::fromLatin1(QUrl::toPercentEncoding(plan)));
}

bool Subscription::isWebAddress(const QUrl &url)
{
    // QUrl lower-cases the scheme while parsing, so plain comparison is enough. A relative address
    // has no host and is refused.
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

QString Account::planName() const
{
    if (!plan.isEmpty())
        return plan;
    return Language::pick(QStringLiteral("No plan yet"), QStringLiteral("Chưa có gói"));
}

QString Account::initial() const
{
    const QString source = name.isEmpty() ? email : name;
    if (source.isEmpty())
        return QStringLiteral("?");
    // Taken by user-visible character, not by UTF-16 unit, so a letter with combining marks is not
    // cut apart.
    return Graphemes::first(source, 1).toUpper();
}

std::optional<std::optional<Account>> Subscription::decodeAccount(const QByteArray &json)
{
    const std::optional<QJsonValue> value = parseValue(json);
    if (!value)
        return std::nullopt;
    // The two levels differ here: an empty inner optional means the gateway answered that there is
    // no account, while nullopt would empty the outer one and mean an unreadable answer.
    if (value->isNull())
        return std::optional<Account>();
    if (!value->isObject())
        return std::nullopt;
    Fields f(value->toObject());
    Account account;
    account.email = f.string("email");
    account.name = f.string("name");
    account.avatarUrl = f.string("avatarUrl");
    account.plan = f.string("plan");
    account.status = f.string("status");
    account.remaining = f.integer("remaining");
    account.monthlyCredits = f.integer("monthlyCredits");
    account.periodEnd = f.optionalDate("periodEnd");
    account.cancelAtPeriodEnd = f.boolean("cancelAtPeriodEnd");
    account.paymentFailed = f.optionalBool("paymentFailed");
    // A missing or mistyped list gives an empty array, so the loop is skipped and ok() below
    // rejects the answer. One bad tier rejects it at once, rather than leaving a shorter list.
    for (const QJsonValue &item : f.array("tiers")) {
        const std::optional<Tier> tier = decodeTier(item);
        if (!tier)
            return std::nullopt;
        account.tiers.append(*tier);
    }
    account.manageUrl = f.optionalString("manageUrl");
    if (!f.ok())
        return std::nullopt;
    return std::optional(account);
}

std::optional<QList<Plan>> Subscription::decodePlans(const QByteArray &json)
{
    const std::optional<QJsonValue> value = parseValue(json);
    if (!value || !value->isArray())
        return std::nullopt;
    QList<Plan> plans;
    // An empty array is a valid answer and gives an empty list, distinct from the nullopt of a bad
    // one.
    for (const QJsonValue &item : value->toArray()) {
        if (!item.isObject())
            return std::nullopt;
        Fields f(item.toObject());
        Plan plan{f.string("code"), f.string("name"), f.integer("priceCents"), f.integer("monthlyCredits")};
        if (!f.ok())
            return std::nullopt;
        plans.append(plan);
    }
    return plans;
}

Subscription::Subscription(QNetworkAccessManager &network, Secrets &secrets, QObject *parent)
    : QObject(parent), m_network(network), m_secrets(secrets)
{
}

namespace {
QNetworkRequest gatewayRequest(const QString &path, const std::optional<QString> &token)
{
    // Without a token the request carries no Authorization header, which is how the plans are
    // asked for.
    QNetworkRequest request(QUrl(Subscription::apiBase() + path));
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    return request;
}
} // namespace

void Subscription::verify(const QString &token, std::function<void(std::optional<Account>)> done)
{
    const QString trimmed = token.trimmed();
    // The token goes into a header: a line break in it would add headers of the sender's choosing.
    const bool unsafe = std::any_of(trimmed.begin(), trimmed.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    if (trimmed.isEmpty() || unsafe) {
        // Queued so that the callback does not run inside this call, and tied to this object, so
        // it is dropped if the object is destroyed first.
        QMetaObject::invokeMethod(this, [done] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    ProviderHttp::get(m_network, gatewayRequest(QStringLiteral("/me"), trimmed), this, [done](const ProviderHttp::GetResult &result) {
        const auto *body = std::get_if<QByteArray>(&result);
        const std::optional<std::optional<Account>> account = body ? decodeAccount(*body) : std::nullopt;
        // Flattens the two levels: a failed request, an unreadable answer and a JSON null all
        // reach the caller as absent.
        done(account.value_or(std::nullopt));
    });
}

bool Subscription::hasToken() const
{
    return m_secrets.key(managedID).has_value();
}

bool Subscription::adopt(const QString &token, const Account &account)
{
    // Storing comes first, so a failed write leaves the previous account on show. The account is
    // taken as given; it is for the caller to have checked the token with verify.
    if (token.trimmed().isEmpty() || !m_secrets.setKey(token.trimmed(), managedID))
        return false;
    m_account = account;
    m_error.reset();
    emit changed();
    return true;
}

void Subscription::refresh(std::function<void()> done)
{
    const std::optional<QString> token = m_secrets.key(managedID);
    // With no token there is nothing to ask, so the callback runs before refresh returns, unlike
    // on the network path.
    if (!token) {
        m_account.reset();
        emit changed();
        if (done)
            done();
        return;
    }
    m_loading = true;
    emit changed();
    ProviderHttp::get(m_network, gatewayRequest(QStringLiteral("/me"), token), this, [this, done, token](const ProviderHttp::GetResult &result) {
        // The token captured at the start is compared with the one stored now; a removed one reads
        // as absent and differs too. A dropped answer still ends the loading state and runs the
        // callback below.
        if (m_secrets.key(managedID) != token) {
            // Signed out, or in as someone else, while the question was out: the answer is about nobody here.
        } else if (const auto *failure = std::get_if<RequestFailure>(&result)) {
            m_account.reset();
            m_error = m_secrets.masked(describe(*failure)); // a server may echo the token
        } else if (const std::optional<std::optional<Account>> account = decodeAccount(std::get<QByteArray>(result))) {
            // A JSON null lands here as an empty account with no error, and the stored token is
            // kept.
            m_account = *account;
            m_error.reset();
        } else {
            m_account.reset();
            m_error = undecodable();
        }
        m_loading = false;
        emit changed();
        if (done)
            done();
    });
}

void Subscription::loadPlans(std::function<void()> done)
{
    // Plans already loaded are reused for the life of the object, and the callback then runs
    // before this returns. An answer with an empty list is not remembered in this way, so the next
    // call asks again.
    if (!m_plans.isEmpty()) {
        if (done)
            done();
        return;
    }
    if (m_plansError) {
        // The old error is withdrawn and announced before the new request, so that it is not shown
        // while the retry is out.
        m_plansError.reset();
        emit changed();
    }
    ProviderHttp::get(m_network, gatewayRequest(QStringLiteral("/plans"), std::nullopt), this, [this, done](const ProviderHttp::GetResult &result) {
        if (const auto *failure = std::get_if<RequestFailure>(&result)) {
            m_plans.clear();
            // Not masked as in refresh, because this request sends no token that a server could
            // echo.
            m_plansError = describe(*failure);
        } else if (const std::optional<QList<Plan>> plans = decodePlans(std::get<QByteArray>(result))) {
            m_plans = *plans;
        } else {
            m_plans.clear();
            m_plansError = undecodable();
        }
        emit changed();
        if (done)
            done();
    });
}

bool Subscription::signOut()
{
    // An empty key removes the entry. Once it is gone, a refresh still under way no longer finds
    // its token and drops its answer, so it cannot bring the account back. The plans stay, since
    // they were fetched without a token.
    if (!m_secrets.setKey(QString(), managedID))
        return false;
    m_account.reset();
    m_error.reset();
    emit changed();
    return true;
}
