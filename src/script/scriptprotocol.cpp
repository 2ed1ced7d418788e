/*
 * Builds and parses the JSON messages of a script run and carries them over a socket. The builders
 * start from a shared helper that sets the type, and the parsing functions look up the same keys,
 * so a key renamed on one side must be renamed on the other. Sending encodes a message into one
 * frame and loops until its last byte is out. Receiving feeds raw chunks to a reader owned by the
 * caller, which must be passed again on the next call because it may already hold the start of
 * later messages.
 */
#include "scriptprotocol.h"

#include "model/messages.h"

#include <QJsonValue>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace script::ScriptProtocol {

namespace {

QJsonObject typed(const char *type)
{
    return {{QStringLiteral("type"), QString::fromLatin1(type)}};
}

} // namespace

QJsonObject run(const Request &request)
{
    QJsonObject message = typed("run");
    message.insert(QStringLiteral("script"), request.script);
    message.insert(QStringLiteral("input"), request.input);
    message.insert(QStringLiteral("app"), request.env.app);
    message.insert(QStringLiteral("appName"), request.env.appName);
    message.insert(QStringLiteral("source"), request.env.source);
    message.insert(QStringLiteral("preset"), request.env.preset);
    message.insert(QStringLiteral("home"), request.home);
    message.insert(QStringLiteral("library"), request.libraryPath);
    message.insert(QStringLiteral("language"), Language::rawValue(request.language));
    message.insert(QStringLiteral("limitMs"), qint64(request.limit.count()));
    message.insert(QStringLiteral("deadlineMs"), qint64(request.deadline.count()));
    message.insert(QStringLiteral("fetchTimeoutMs"), qint64(request.fetchTimeout.count()));
    return message;
}

QJsonObject log(const QString &line)
{
    QJsonObject message = typed("log");
    message.insert(QStringLiteral("line"), line);
    return message;
}

QJsonObject done(const Result<QString> &result)
{
    QJsonObject message = typed("done");
    message.insert(QStringLiteral("ok"), bool(result));
    message.insert(QStringLiteral("text"), result ? result.value() : result.error());
    return message;
}

QJsonObject ready()
{
    return typed("ready");
}

// Only the type is checked. A missing or mistyped field becomes an empty string or 0 rather than
// an error, so a message without "deadlineMs" gives a request with no time left.
std::optional<Request> requestFrom(const QJsonObject &message)
{
    if (typeOf(message) != QLatin1String("run"))
        return std::nullopt;
    const auto text = [&](const char *key) { return message.value(QLatin1String(key)).toString(); };
    Request request;
    request.script = text("script");
    request.input = text("input");
    request.env = {text("app"), text("appName"), text("source"), text("preset")};
    request.home = text("home");
    request.libraryPath = text("library");
    // Any value but "vi", a missing one included, means English.
    request.language = text("language") == QLatin1String("vi") ? Language::vietnamese : Language::english;
    request.limit = std::chrono::milliseconds(message.value(QLatin1String("limitMs")).toInteger());
    request.deadline = std::chrono::milliseconds(message.value(QLatin1String("deadlineMs")).toInteger());
    request.fetchTimeout = std::chrono::milliseconds(message.value(QLatin1String("fetchTimeoutMs")).toInteger());
    return request;
}

Result<QString> resultFrom(const QJsonObject &message)
{
    const QString text = message.value(QLatin1String("text")).toString();
    // Without a true "ok" the outcome is a failure, and the text is then its error.
    return message.value(QLatin1String("ok")).toBool() ? Result<QString>(text) : Result<QString>::failure(text);
}

QString typeOf(const QJsonObject &message)
{
    return message.value(QLatin1String("type")).toString();
}

QString timedOutMessage(std::chrono::milliseconds limit)
{
    // Adding 999 before the integer division rounds up: 1500 ms gives 2499 / 1000 = 2, while 1000
    // ms gives 1999 / 1000 = 1.
    return L::scriptTimedOut(int((limit.count() + 999) / 1000));
}

bool write(int fd, const QJsonObject &message)
{
    const QByteArray frame = platform::FramedJson::encode(message);
    // No byte has been sent yet, so the stream stays intact for later messages.
    if (frame.isEmpty())
        return false;
    for (qsizetype written = 0; written < frame.size();) {
        // The socket may take only part of the frame, hence the offset. MSG_NOSIGNAL turns a
        // closed peer into an error return instead of a SIGPIPE, which by default ends the
        // process.
        const ssize_t n = ::send(fd, frame.constData() + written, size_t(frame.size() - written), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return true;
}

std::optional<QJsonObject> read(int fd, platform::FramedJson::Reader &reader, std::chrono::milliseconds patience,
                                bool *timedOut)
{
    for (;;) {
        // Asked before waiting, since one chunk can bring several messages and polling first could
        // stall on one already buffered.
        if (std::optional<QJsonObject> message = reader.next())
            return message;
        if (reader.failed())
            return std::nullopt;
        if (patience.count() >= 0) {
            pollfd input{fd, POLLIN, 0};
            // Each pass waits the full patience again, so it limits the silence between chunks,
            // not the time for a whole message.
            const int ready = poll(&input, 1, int(patience.count()));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                // Only ever set to true, so the caller must start it at false to tell a time-out
                // from a closed stream.
                if (timedOut)
                    *timedOut = true;
                return std::nullopt;
            }
        }
        char buffer[64 * 1024];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return std::nullopt;
        reader.append(QByteArray(buffer, n));
    }
}

} // namespace script::ScriptProtocol
