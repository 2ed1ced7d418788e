#include "providerhttp.h"

#include "model/language.h"
#include "platform/log.h"
#include "sse.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>

namespace ProviderHttp {
namespace {
constexpr int getIdleMs = 20000;
constexpr qsizetype errorBodyCap = 64 * 1024;

QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}
} // namespace

std::variant<QUrl, ProviderError> address(const QString &baseURL, const QString &path)
{
    QString base = baseURL;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + path, QUrl::StrictMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty())
        return ProviderError::http(0, Language::pick(QStringLiteral("Base URL is not valid"),
                                                     QStringLiteral("Base URL không hợp lệ")));
    return url;
}

ProviderError tooLarge(qsizetype limitBytes)
{
    const QString mib = QString::number(limitBytes / (1024 * 1024));
    return ProviderError::http(0, Language::pick(QStringLiteral("the server's answer is too large (over %1 MiB), so it was not read").arg(mib),
                                                 QStringLiteral("câu trả lời của máy chủ quá lớn (hơn %1 MiB) nên không được đọc").arg(mib)));
}

void applyHeaders(QNetworkRequest &request, const std::optional<std::map<QString, QString>> &headers)
{
    if (!headers)
        return;
    for (const auto &[name, value] : *headers) {
        if (!isSafeHeader(name, value)) {
            platform::log(QStringLiteral("bỏ qua header có ký tự điều khiển: ") + name.simplified());
            continue;
        }
        request.setRawHeader(name.toUtf8(), value.toUtf8()); // replaces regardless of letter case
    }
}

bool isSafeHeader(const QString &name, const QString &value)
{
    const auto control = [](QChar c) { return c.category() == QChar::Other_Control; };
    return std::none_of(name.begin(), name.end(), control)
        && std::none_of(value.begin(), value.end(), [&](QChar c) { return control(c) && c != QLatin1Char('\t'); });
}

void OrderedObject::set(const QString &key, const QJsonValue &value)
{
    setEncoded(key, encode(value));
}

void OrderedObject::setAll(const std::optional<JSONValue::Object> &members)
{
    if (!members)
        return;
    for (const auto &[name, value] : *members)
        set(name, value.raw());
}

void OrderedObject::setEncoded(const QString &key, QByteArray json)
{
    const auto found = std::find_if(m_members.begin(), m_members.end(), [&](const auto &m) { return m.first == key; });
    if (found != m_members.end())
        found->second = std::move(json);
    else
        m_members.emplace_back(key, std::move(json));
}

QByteArray OrderedObject::toJson() const
{
    QByteArray out = "{";
    for (const auto &[key, value] : m_members) {
        if (out.size() > 1)
            out += ',';
        out += encode(key) + ':' + value;
    }
    return out + '}';
}

QByteArray encode(const QJsonValue &value)
{
    // Qt writes a bare value only inside a container: wrap it in an array and take the brackets off.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

void get(QNetworkAccessManager &network, const QNetworkRequest &request, QObject *context,
         std::function<void(GetResult)> done)
{
    QNetworkReply *reply = network.get(request);
    reply->setReadBufferSize(readBufferBytes);
    auto *idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->start(getIdleMs);
    auto body = std::make_shared<QByteArray>();
    auto timedOut = std::make_shared<bool>(false);
    auto overflowed = std::make_shared<bool>(false);
    const auto status = [reply] {
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return code.isValid() ? code.toInt() : 200;
    };
    QObject::connect(idle, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, idle, body, overflowed, status] {
        idle->start();
        if (status() == 200) {
            *body += reply->read(getBodyCap + 1 - body->size());
            if (body->size() > getBodyCap) {
                *overflowed = true;
                body->clear();
                reply->abort();
            }
            return;
        }
        *body += reply->read(errorBodyCap - body->size());
        if (body->size() >= errorBodyCap)
            reply->abort(); // enough to say what went wrong; the status stays readable
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, body, timedOut, overflowed, done = std::move(done)] {
        const QVariant code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (code.isValid() && code.toInt() != 200) {
            if (body->size() < errorBodyCap && reply->isOpen())
                *body += reply->read(errorBodyCap - body->size());
            done(RequestFailure(ProviderError::http(code.toInt(), SSE::errorMessage(utf8OrEmpty(*body)))));
            return;
        }
        if (*overflowed) {
            done(RequestFailure(tooLarge(getBodyCap)));
            return;
        }
        if (*timedOut) {
            done(RequestFailure(TransportError{QNetworkReply::TimeoutError, QStringLiteral("idle time-out")}));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            done(RequestFailure(TransportError{reply->error(), reply->errorString()}));
            return;
        }
        *body += reply->read(getBodyCap + 1 - body->size());
        if (body->size() > getBodyCap) {
            done(RequestFailure(tooLarge(getBodyCap)));
            return;
        }
        done(*body);
    });
    // A gone receiver leaves nothing to report to: stop the transfer. `destroyed` comes while the receiver's
    // connections still stand and its own members are already gone, so the report is cut off first.
    QObject::connect(context, &QObject::destroyed, reply, [reply, context] {
        QObject::disconnect(reply, nullptr, context, nullptr);
        reply->abort();
    });
}

} // namespace ProviderHttp
