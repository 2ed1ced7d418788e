#pragma once

#include <QByteArray>
#include <QJsonObject>

#include <optional>

namespace presentation {

/// The messages between the tray process and its result viewer, over the viewer's standard input and a
/// pipe back: each a 4-byte big-endian length followed by that many bytes of one compact JSON object with
/// a "type". Tray to viewer: "show" (title, provider, text, elapsedMs, language, dark). Viewer to tray:
/// "copy" (text) and "closed" (the window went away). The only reader and writer of this format.
namespace ViewerProtocol {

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

} // namespace ViewerProtocol
} // namespace presentation
