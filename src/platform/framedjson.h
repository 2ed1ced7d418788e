#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

/// Messages between our processes over pipes: each a 4-byte big-endian length followed by that many bytes of
/// one compact JSON object. The only reader and writer of this framing; each pair of processes owns the
/// meaning of its messages.
namespace platform::FramedJson {

/// The largest message either side sends or accepts.
constexpr qsizetype maxMessageBytes = 64 * 1024 * 1024;

/// The framed bytes of `message`; empty when it is larger than `maxMessageBytes`.
QByteArray encode(const QJsonObject &message);

/// Cuts a byte stream into messages. A length over the cap or a body that is not a JSON object breaks the
/// stream for good: the peer is not one of ours.
class Reader {
public:
    void append(const QByteArray &bytes) { m_buffer += bytes; }
    /// The next whole message, if one has arrived.
    std::optional<QJsonObject> next();
    bool failed() const { return m_failed; }

private:
    QByteArray m_buffer;
    bool m_failed = false;
};

} // namespace platform::FramedJson
