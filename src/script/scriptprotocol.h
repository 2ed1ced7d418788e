#pragma once

#include "script/scriptrunner.h"

#include "model/language.h"
#include "platform/framedjson.h"

#include <QJsonObject>

#include <chrono>
#include <optional>

/// The messages between the tray process and its script helper, framed as platform::FramedJson over one
/// socket (the helper's standard input and output), each with a "type". Tray to helper: "run" (one run at a time).
/// Helper to tray: "log" (a console line), "done" (the run's outcome, once) and "ready" (the run is released
/// and the helper takes the next one). The only reader and writer of these messages.
namespace script::ScriptProtocol {

/// Everything the helper needs for one run. The home folder and the library path are the tray's, taken
/// when the run starts, so that a helper started earlier sees what the tray sees now.
struct Request {
    QString script;
    QString input;
    ScriptRunner::Env env;
    QString home;
    QString libraryPath;
    Language::Value language = Language::english;
    std::chrono::milliseconds limit{0};     // the run's whole time limit, as its time-out message names it
    std::chrono::milliseconds deadline{0};  // the part of it left when the helper reads the request
    std::chrono::milliseconds fetchTimeout{0};
};

QJsonObject run(const Request &request);
QJsonObject log(const QString &line);
QJsonObject done(const Result<QString> &result);
QJsonObject ready();

/// The request of a "run" message; none when `message` is something else.
std::optional<Request> requestFrom(const QJsonObject &message);
/// The outcome of a "done" message.
Result<QString> resultFrom(const QJsonObject &message);
/// The "type" of a message.
QString typeOf(const QJsonObject &message);

/// The time-out message of a run limited to `limit` (whole seconds, rounded up); both sides give it.
QString timedOutMessage(std::chrono::milliseconds limit);

/// Writes `message` whole to the socket `fd`, blocking; false when it is too large or the peer is gone.
bool write(int fd, const QJsonObject &message);
/// Blocks until the next whole message arrives on `fd`; none when the stream ends or breaks the framing, or
/// when nothing arrives for `patience` (then `timedOut` is set); a negative `patience` waits for ever.
std::optional<QJsonObject> read(int fd, platform::FramedJson::Reader &reader,
                                std::chrono::milliseconds patience = std::chrono::milliseconds(-1),
                                bool *timedOut = nullptr);

} // namespace script::ScriptProtocol
