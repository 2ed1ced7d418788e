/*
 * Turns a streamed response into lines and lines into event payloads, and reduces a failed
 * response's body to a short message. A caller feeds received bytes to push, which keeps the
 * unfinished tail for the next call, and then calls finish once for the rest. The two free
 * functions keep no state, so they can be used on their own.
 */
#include "sse.h"

#include "model/graphemes.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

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
    // One space after the colon is required: "data: x" gives "x", while "data:x" gives nothing.
    if (!line.startsWith(prefix))
        return {};
    const QString data = line.mid(prefix.size());
    return data == QLatin1String("[DONE]") ? QString() : data;
}

void LineSplitter::push(QByteArrayView chunk, const std::function<bool(const QString &)> &onLine)
{
    const auto isBreak = [](char byte) { return byte == '\n' || byte == '\r'; };
    const char *at = chunk.begin();
    while (at != chunk.end() && !m_overflowed) {
        if (m_skipLineFeed) {
            m_skipLineFeed = false;
            if (*at == '\n') {
                ++at;
                continue;
            }
        }
        const char *lineEnd = std::find_if(at, chunk.end(), isBreak);
        // Checked before the append, so the buffer never outgrows the limit. With a limit of 10
        // and 6 bytes pending, 4 more fit and 5 more stop the splitter.
        if (m_pending.size() + (lineEnd - at) > m_maxLineBytes) {
            m_overflowed = true;
            m_pending = QByteArray();
            return;
        }
        m_pending.append(at, lineEnd - at);
        if (lineEnd == chunk.end())
            return;
        m_skipLineFeed = *lineEnd == '\r';
        at = lineEnd + 1;
        if (m_pending.isEmpty())
            continue;
        const QString line = QString::fromUtf8(m_pending);
        // Cleared before the callback, so a stop leaves no old line for finish to return.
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
