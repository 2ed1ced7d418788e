#include "sse.h"

#include "model/graphemes.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace SSE {
namespace {
constexpr int messageCharacters = 200;
} // namespace

QString errorMessage(const QString &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8());
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue error = object.value(QLatin1String("error"));
        if (error.isObject() && error.toObject().value(QLatin1String("message")).isString())
            return error.toObject().value(QLatin1String("message")).toString();
        if (object.value(QLatin1String("message")).isString())
            return object.value(QLatin1String("message")).toString();
    }
    return Graphemes::first(body, messageCharacters);
}

QString payload(const QString &line)
{
    static const QString prefix = QStringLiteral("data: ");
    if (!line.startsWith(prefix))
        return {};
    const QString data = line.mid(prefix.size());
    return data == QLatin1String("[DONE]") ? QString() : data;
}

void LineSplitter::push(QByteArrayView chunk, const std::function<bool(const QString &)> &onLine)
{
    if (m_overflowed)
        return;
    for (const char byte : chunk) {
        if (m_skipLineFeed) {
            m_skipLineFeed = false;
            if (byte == '\n')
                continue;
        }
        if (byte != '\n' && byte != '\r') {
            if (m_pending.size() == m_maxLineBytes) {
                m_overflowed = true;
                m_pending = QByteArray();
                return;
            }
            m_pending.append(byte);
            continue;
        }
        m_skipLineFeed = byte == '\r';
        if (m_pending.isEmpty())
            continue;
        const QString line = QString::fromUtf8(m_pending);
        m_pending.clear();
        if (!onLine(line))
            return;
    }
}

QString LineSplitter::finish()
{
    const QString line = QString::fromUtf8(m_pending);
    m_pending.clear();
    m_skipLineFeed = false;
    return line;
}

} // namespace SSE
