#include "openaicompatibleprovider.h"

#include "model/language.h"
#include "providerhttp.h"
#include "secrets.h"

#include <QJsonArray>

namespace {

class OpenAIReader final : public ChatEventReader {
public:
    std::optional<ProviderError> handle(const QJsonObject &event, const DeltaHandler &onDelta) override
    {
        const QJsonValue error = event.value(QLatin1String("error"));
        if (error.isObject()) {
            const QJsonValue message = error.toObject().value(QLatin1String("message"));
            return ProviderError::http(0, message.isString() ? message.toString()
                                                             : Language::pick(QStringLiteral("stream error"),
                                                                              QStringLiteral("lỗi stream")));
        }
        const QJsonArray choices = event.value(QLatin1String("choices")).toArray();
        if (choices.isEmpty() || !choices.first().isObject())
            return std::nullopt;
        const QJsonObject choice = choices.first().toObject();
        const QJsonValue reason = choice.value(QLatin1String("finish_reason"));
        if (reason.isString())
            m_finishReason = reason.toString();
        const QJsonValue content = choice.value(QLatin1String("delta")).toObject().value(QLatin1String("content"));
        if (content.isString() && !content.toString().isEmpty()) {
            m_answer += content.toString();
            onDelta(content.toString());
        }
        return std::nullopt;
    }

    std::variant<QString, ProviderError> finish() const override
    {
        if (m_finishReason == QLatin1String("content_filter"))
            return ProviderError::refusal(QStringLiteral("content_filter"));
        if (m_finishReason == QLatin1String("length"))
            return ProviderError::truncated();
        if (m_answer.isEmpty())
            return ProviderError::empty();
        return m_answer;
    }

private:
    QString m_answer;
    std::optional<QString> m_finishReason;
};

} // namespace

std::variant<ChatPost, ProviderError> OpenAICompatibleProvider::prepare(const RewriteRequest &request,
                                                                        const ProviderConfig &config,
                                                                        const Secrets &secrets) const
{
    const std::variant<QUrl, ProviderError> address =
        ProviderHttp::address(config.baseURL, QStringLiteral("/chat/completions"));
    if (const auto *error = std::get_if<ProviderError>(&address))
        return *error;
    const QUrl url = std::get<QUrl>(address);

    ChatPost post;
    post.request.setUrl(url);
    post.request.setRawHeader("Content-Type", "application/json");
    if (config.keychainAccount) {
        const std::optional<QString> key = secrets.key(*config.keychainAccount);
        if (!key)
            return ProviderError::missingKey(*config.keychainAccount);
        post.request.setRawHeader("Authorization", "Bearer " + key->toUtf8());
    }
    ProviderHttp::applyHeaders(post.request, config.extraHeaders);

    const QString tokenKey = url.host() == openAIHost ? QStringLiteral("max_completion_tokens") : QStringLiteral("max_tokens");
    ProviderHttp::OrderedObject body;
    body.set(QStringLiteral("model"), request.modelOverride.value_or(config.model));
    body.set(tokenKey, qint64(request.maxTokens));
    body.set(QStringLiteral("stream"), true);
    ProviderHttp::OrderedObject system, user;
    system.set(QStringLiteral("role"), QStringLiteral("system"));
    system.set(QStringLiteral("content"), request.systemPrompt);
    user.set(QStringLiteral("role"), QStringLiteral("user"));
    user.set(QStringLiteral("content"), request.userText);
    body.setEncoded(QStringLiteral("messages"), '[' + system.toJson() + ',' + user.toJson() + ']');
    body.setAll(config.extraBody);
    post.body = body.toJson();
    return post;
}

std::unique_ptr<ChatEventReader> OpenAICompatibleProvider::newReader() const
{
    return std::make_unique<OpenAIReader>();
}
