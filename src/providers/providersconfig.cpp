/*
 * Converts between providers.json and a list of provider rows, and selects rows from that list.
 * load passes the file's bytes to decode, which builds each row through decodeRow and fails as a
 * whole at the first bad one; load then replaces the base URL of subscription rows. save runs the
 * other way through encodeRow, but first has the file on disk checked with the same decode.
 * resolve and activeLabels work purely on the rows in memory.
 */
#include "providersconfig.h"

#include "model/jsonwriter.h"
#include "platform/atomicfile.h"
#include "platform/configfolder.h"
#include "subscription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

// These spellings are used for reading and writing alike, so changing one makes existing files
// that contain it fail to decode.
const QString kindAnthropic = QStringLiteral("anthropic");
const QString kindOpenAI = QStringLiteral("openai-compatible");
const QString kindSubscription = QStringLiteral("subscription");

using Row = Result<ProviderConfig>;

Row invalid(const QString &what)
{
    return Row::failure(QStringLiteral("providers.json: ") + what);
}

// Optional members treat null as absent; a required member must hold its type.
Row decodeRow(const QJsonValue &value)
{
    if (!value.isObject())
        return invalid(QStringLiteral("mục không phải object"));
    const QJsonObject object = value.toObject();
    ProviderConfig row;
    // Pairs each required key with the field it fills, and the first one that is missing or not a
    // string fails the row. An empty string passes, since just the type is checked.
    const std::pair<const char *, QString *> required[] = {{"id", &row.id}, {"baseURL", &row.baseURL}, {"model", &row.model}};
    for (const auto &[key, target] : required) {
        const QJsonValue member = object.value(QLatin1String(key));
        if (!member.isString())
            return invalid(QStringLiteral("thiếu hoặc sai kiểu \"%1\"").arg(QLatin1String(key)));
        *target = member.toString();
    }
    // A missing or non-string kind becomes an empty text here and matches no known kind, so it
    // ends in the same error as an unknown spelling.
    const std::optional<ProviderKind> kind = providerKind(object.value(QLatin1String("kind")).toString());
    if (!object.value(QLatin1String("kind")).isString() || !kind)
        return invalid(QStringLiteral("\"kind\" không hợp lệ"));
    row.kind = *kind;

    const auto optionalMember = [&](const char *key) {
        const QJsonValue member = object.value(QLatin1String(key));
        // Undefined means the key is not there. Either way the field keeps its default, so
        // "enabled": null leaves the row enabled.
        return member.isUndefined() || member.isNull() ? std::optional<QJsonValue>() : std::optional(member);
    };
    if (const auto name = optionalMember("name")) {
        if (!name->isString())
            return invalid(QStringLiteral("\"name\" không phải chuỗi"));
        row.name = name->toString();
    }
    if (const auto enabled = optionalMember("enabled")) {
        // Without this test toBool would quietly turn the text "true" or the number 1 into false
        // and disable the row.
        if (!enabled->isBool())
            return invalid(QStringLiteral("\"enabled\" không phải true/false"));
        row.enabled = enabled->toBool();
    }
    if (const auto account = optionalMember("keychainAccount")) {
        if (!account->isString())
            return invalid(QStringLiteral("\"keychainAccount\" không phải chuỗi"));
        row.keychainAccount = account->toString();
    }
    if (const auto headers = optionalMember("extraHeaders")) {
        if (!headers->isObject())
            return invalid(QStringLiteral("\"extraHeaders\" không phải object"));
        // An empty object still sets extraHeaders, to an empty map, and encodeRow writes it back
        // as {}; an absent member stays absent.
        std::map<QString, QString> map;
        const QJsonObject source = headers->toObject();
        for (auto it = source.begin(); it != source.end(); ++it) {
            if (!it.value().isString())
                return invalid(QStringLiteral("\"extraHeaders\" có giá trị không phải chuỗi"));
            map.emplace(it.key(), it.value().toString());
        }
        row.extraHeaders = std::move(map);
    }
    if (const auto body = optionalMember("extraBody")) {
        if (!body->isObject())
            return invalid(QStringLiteral("\"extraBody\" không phải object"));
        Result<JSONValue> read = JSONValue::fromJson(*body);
        // Passed on as it stands, without the file name that invalid puts in front of the other
        // messages.
        if (!read)
            return Row::failure(read.error());
        row.extraBody = read.value().objectValue();
    }
    return row;
}

QJsonObject encodeRow(const ProviderConfig &row)
{
    // These members are written even at their default values. Subscription rows need their baseURL
    // in the file as well, because decodeRow refuses a row without one although load overrides it.
    // The optional members below are written when set.
    QJsonObject object{
        {QStringLiteral("baseURL"), row.baseURL},
        {QStringLiteral("enabled"), row.enabled},
        {QStringLiteral("id"), row.id},
        {QStringLiteral("kind"), rawValue(row.kind)},
        {QStringLiteral("model"), row.model},
        {QStringLiteral("name"), row.name},
    };
    if (row.keychainAccount)
        object.insert(QStringLiteral("keychainAccount"), *row.keychainAccount);
    if (row.extraHeaders) {
        QJsonObject headers;
        for (const auto &[name, value] : *row.extraHeaders)
            headers.insert(name, value);
        object.insert(QStringLiteral("extraHeaders"), headers);
    }
    if (row.extraBody)
        object.insert(QStringLiteral("extraBody"), JSONValue::object(*row.extraBody).raw());
    return object;
}

} // namespace

QString rawValue(ProviderKind kind)
{
    switch (kind) {
    case ProviderKind::anthropic: return kindAnthropic;
    case ProviderKind::openaiCompatible: return kindOpenAI;
    case ProviderKind::subscription: return kindSubscription;
    }
    // Reached just for a value outside the enumerators. The switch has no default label, so a
    // compiler that checks switches can point out a newly added kind.
    return {};
}

// The match is exact and case-sensitive: "Anthropic" gives nullopt, and decodeRow then rejects the
// row.
std::optional<ProviderKind> providerKind(const QString &raw)
{
    if (raw == kindAnthropic)
        return ProviderKind::anthropic;
    if (raw == kindOpenAI)
        return ProviderKind::openaiCompatible;
    if (raw == kindSubscription)
        return ProviderKind::subscription;
    return std::nullopt;
}

QString ProvidersConfig::url()
{
    return platform::configFile(QStringLiteral("providers.json"));
}

Result<ProvidersConfig> ProvidersConfig::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return Result<ProvidersConfig>::failure(QStringLiteral("providers.json: ") + error.errorString());
    // When the root is not an object, object() is empty and the lookup gives undefined, so a file
    // holding just [] fails with the missing-array message.
    const QJsonValue rows = document.object().value(QLatin1String("providers"));
    if (!rows.isArray())
        return Result<ProvidersConfig>::failure(QStringLiteral("providers.json: thiếu mảng \"providers\""));
    ProvidersConfig config;
    for (const QJsonValue &value : rows.toArray()) {
        // One bad row fails the whole document, so no row disappears unnoticed from the result.
        // Repeated ids are accepted here; resolve settles which one serves.
        Row row = decodeRow(value);
        if (!row)
            return Result<ProvidersConfig>::failure(row.error());
        config.providers.push_back(std::move(row).value());
    }
    return config;
}

QByteArray ProvidersConfig::encode() const
{
    QJsonArray rows;
    for (const ProviderConfig &row : providers)
        rows.append(encodeRow(row));
    return json::pretty(QJsonObject{{QStringLiteral("providers"), rows}});
}

ProvidersConfig ProvidersConfig::load(QString *notLoaded)
{
    const json::Document document = json::readDocument(url(), maxFileSize);
    if (document.state == json::Document::State::missing) {
        // The result is not checked: the defaults are returned even when the new file could not be
        // written.
        save(defaults());
        return defaults();
    }
    // A file that exists but was not read is turned into a failure too, so it shares the reporting
    // path below with decode errors.
    Result<ProvidersConfig> decoded = document.state == json::Document::State::read
                                          ? decode(document.bytes)
                                          : Result<ProvidersConfig>::failure(QString());
    if (!decoded) {
        const QString message = json::reportNotLoaded(url(), decoded.error());
        // Written on failure alone; after a successful load the caller's string still holds
        // whatever it held before.
        if (notLoaded)
            *notLoaded = message;
        return defaults();
    }
    ProvidersConfig config = std::move(decoded).value();
    for (ProviderConfig &row : config.providers) {
        // The gateway address comes from the program, so a base URL stored in the file for such a
        // row has no effect after loading.
        if (row.kind == ProviderKind::subscription)
            row.baseURL = Subscription::apiBase();
    }
    return config;
}

bool ProvidersConfig::save(const ProvidersConfig &config)
{
    const QString path = url();
    // Has to come before the write, which replaces the file and with it any content that could
    // still be repaired by hand.
    if (!json::keepIfUndecodable(path, [](const QByteArray &bytes) { return decode(bytes).has_value(); }, maxFileSize))
        return false;
    platform::ensureConfigFolder();
    return platform::writeFileAtomically(path, config.encode(), platform::ownerOnly);
}

// Take rows a (enabled), b (disabled) and c (enabled). The chain [c, b, x, a] gives c, a: disabled
// and unknown ids are skipped without an error. An id listed twice gives its row twice. An empty
// list gives no rows, unlike an absent chain, which gives a, c.
std::vector<ProviderConfig> ProvidersConfig::resolve(const std::optional<QStringList> &chain) const
{
    std::vector<ProviderConfig> rows;
    if (!chain) {
        for (const ProviderConfig &row : providers)
            if (row.enabled)
                rows.push_back(row);
        return rows;
    }
    for (const QString &id : *chain) {
        const auto found = std::find_if(providers.begin(), providers.end(),
                                        [&](const ProviderConfig &row) { return row.enabled && row.id == id; });
        if (found != providers.end())
            rows.push_back(*found);
    }
    return rows;
}

QStringList ProvidersConfig::activeLabels() const
{
    QStringList labels;
    // Uses the same filter as resolve without a chain, so the labels line up with the rows such a
    // run would try.
    for (const ProviderConfig &row : providers)
        if (row.enabled)
            labels.append(row.label());
    return labels;
}
