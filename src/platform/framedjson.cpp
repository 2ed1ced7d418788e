/*
 * Frames JSON objects with a length header and cuts them back out of a growing buffer. Each next
 * call takes at most one message, so a caller repeats it until nullopt, then checks failed to tell
 * a broken stream from an incomplete one.
 */
#include "platform/framedjson.h"

#include <QJsonDocument>
#include <QtEndian>

namespace platform::FramedJson {

namespace {
constexpr qsizetype headerBytes = 4;
}

QByteArray encode(const QJsonObject &message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (body.size() > maxMessageBytes)
        return {};
    QByteArray frame(headerBytes, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), frame.data());
    return frame + body;
}

std::optional<QJsonObject> Reader::next()
{
    if (m_failed || m_buffer.size() < headerBytes)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(m_buffer.constData());
    // Checked before waiting for the body, so an oversized length fails at once.
    if (length > quint32(maxMessageBytes)) {
        m_failed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    // A header announcing 10 bytes waits until 14 are buffered.
    if (m_buffer.size() < headerBytes + qsizetype(length))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(m_buffer.mid(headerBytes, length), &error);
    m_buffer.remove(0, headerBytes + length);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        m_failed = true;
        m_buffer.clear();
        return std::nullopt;
    }
    return document.object();
}

} // namespace platform::FramedJson
