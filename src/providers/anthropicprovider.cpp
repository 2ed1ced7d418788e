/*
 * Builds the streaming POST for the Messages API and reads the events that come back. prepare
 * settles the key and the address first, since either can stop the request, then fills in headers
 * and body. Each response gets its own AnthropicReader, whose handle gathers text and the stop
 * reason, and whose finish weighs them once the body has ended.
 */
#include "anthropicprovider.h"

#include "model/language.h"
#include "providerhttp.h"
#include "secrets.h"

#include <QJsonArray>

#include <set>

namespace {

// Key account used when the configuration names none.
const QString defaultAccount = QStringLiteral("anthropic");

// Depends on arrival order: a text delta counts only after the start event of its block, and
// finish is meaningful only after the last event.
class AnthropicReader final : public ChatEventReader {
public:
    std::optional<ProviderError> handle(const QJsonObject &event, const DeltaHandler &onDelta) override
    {
        const QJsonValue type = event.value(QLatin1String("type"));
        if (type == QLatin1String("content_block_start")) {
            const QJsonValue index = event.value(QLatin1String("index"));
            const QJsonValue block = event.value(QLatin1String("content_block"));
            // Remembers text blocks alone. If block 0 starts with another type and block 1 as
            // text, only 1 is stored and deltas for 0 never reach the answer.
            if (isInteger(index) && block.isObject() && block.toObject().value(QLatin1String("type")) == QLatin1String("text"))
                m_textBlocks.insert(index.toInteger());
        } else if (type == QLatin1String("content_block_delta")) {
            const QJsonValue index = event.value(QLatin1String("index"));
            const QJsonObject delta = event.value(QLatin1String("delta")).toObject();
            const QJsonValue text = delta.value(QLatin1String("text"));
            if (isInteger(index) && m_textBlocks.count(index.toInteger())
                && delta.value(QLatin1String("type")) == QLatin1String("text_delta") && text.isString()) {
                m_answer += text.toString();
                onDelta(text.toString()); // an empty piece still counts as the first one
            }
        } else if (type == QLatin1String("message_delta")) {
            const QJsonValue delta = event.value(QLatin1String("delta"));
            if (delta.isObject()) {
                const QJsonValue reason = delta.toObject().value(QLatin1String("stop_reason"));
                // The latest delta object wins: one without a string stop_reason clears an earlier
                // reason.
                m_stopReason = reason.isString() ? std::optional(reason.toString()) : std::nullopt;
            }
            const QJsonValue details = event.value(QLatin1String("stop_details"));
            if (details.isObject()) {
                const QJsonValue category = details.toObject().value(QLatin1String("category"));
                // Read apart from the stop reason, and used by finish only for a refusal.
                m_category = category.isString() ? std::optional(category.toString()) : std::nullopt;
            }
        } else if (type == QLatin1String("error")) {
            const QJsonValue message = event.value(QLatin1String("error")).toObject().value(QLatin1String("message"));
            // Status 0 because the error came as an event inside the stream, not as an HTTP
            // status. Returning it ends the stream.
            return ProviderError::http(0, message.isString() ? message.toString()
                                                             : Language::pick(QStringLiteral("stream error"),
                                                                              QStringLiteral("lỗi stream")));
        }
        // No error means keep reading; event types not named above are passed over this way.
        return std::nullopt;
    }

    std::variant<QString, ProviderError> finish() const override
    {
        // The stop reason is judged before the text. A refusal without text is thus not reported
        // as merely empty, and text cut off at the token limit is not returned as a whole answer.
        if (m_stopReason == QLatin1String("refusal"))
            return ProviderError::refusal(m_category);
        if (m_stopReason == QLatin1String("max_tokens"))
            return ProviderError::truncated();
        if (m_answer.isEmpty())
            return ProviderError::empty();
        return m_answer;
    }

private:
    static bool isInteger(const QJsonValue &value)
    {
        // toInteger gives 0 for a number with a fraction, so 1.5 compares with 0 and fails, while
        // 2.0 compares with 2 and passes. A missing index is no double and fails too.
        return value.isDouble() && value.toDouble() == double(value.toInteger());
    }

    QString m_answer;
    // Indices of the blocks that were opened as text.
    std::set<qint64> m_textBlocks;
    std::optional<QString> m_stopReason;
    std::optional<QString> m_category;
};

} // namespace

std::variant<ChatPost, ProviderError> AnthropicProvider::prepare(const RewriteRequest &request,
                                                                 const ProviderConfig &config,
                                                                 const Secrets &secrets) const
{
    const QString account = config.keychainAccount.value_or(defaultAccount);
    const std::optional<QString> key = secrets.key(account);
    // Checked before the address, so when both are wrong the missing key is the one reported.
    if (!key)
        return ProviderError::missingKey(account);
    const std::variant<QUrl, ProviderError> url = ProviderHttp::address(config.baseURL, QStringLiteral("/v1/messages"));
    if (const auto *error = std::get_if<ProviderError>(&url))
        return *error;

    ChatPost post;
    post.request.setUrl(std::get<QUrl>(url));
    post.request.setRawHeader("Content-Type", "application/json");
    post.request.setRawHeader("x-api-key", key->toUtf8());
    post.request.setRawHeader("anthropic-version", "2023-06-01");
    // Goes with the server_side_fallback field in the body: the API takes beta features by opt-in
    // through this header.
    post.request.setRawHeader("anthropic-beta", "server-side-fallback-2026-07-01");
    ProviderHttp::applyHeaders(post.request, config.extraHeaders);

    ProviderHttp::OrderedObject body;
    // An override in the request wins over the configured model.
    body.set(QStringLiteral("model"), request.modelOverride.value_or(config.model));
    body.set(QStringLiteral("max_tokens"), qint64(request.maxTokens));
    body.set(QStringLiteral("stream"), true);
    body.set(QStringLiteral("server_side_fallback"), QStringLiteral("default"));
    body.set(QStringLiteral("system"), request.systemPrompt);
    ProviderHttp::OrderedObject outputConfig;
    outputConfig.set(QStringLiteral("effort"), request.effort);
    // The nested object is serialised first and put in as JSON, not as a quoted string.
    body.setEncoded(QStringLiteral("output_config"), outputConfig.toJson());
    ProviderHttp::OrderedObject message;
    message.set(QStringLiteral("role"), QStringLiteral("user"));
    message.set(QStringLiteral("content"), request.userText);
    // The brackets make the one message an array, such as [{"role":"user","content":"Hi"}].
    body.setEncoded(QStringLiteral("messages"), '[' + message.toJson() + ']');
    // Configured fields go in after all the fixed ones.
    body.setAll(config.extraBody);
    post.body = body.toJson();
    return post;
}

std::unique_ptr<ChatEventReader> AnthropicProvider::newReader() const
{
    // Readers gather text and stop reasons, so sharing one would mix two responses.
    return std::make_unique<AnthropicReader>();
}
