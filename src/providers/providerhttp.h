#pragma once

#include "jsonvalue.h"
#include "providererror.h"
#include "requestfailure.h"

#include <QByteArray>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class QNetworkAccessManager;
class QObject;

/// Helpers shared by the clients that talk to provider services.
namespace ProviderHttp {

/// `baseURL` without one trailing "/", followed by `path`; "Base URL is not valid" when that is not an
/// absolute http(s) address.
std::variant<QUrl, ProviderError> address(const QString &baseURL, const QString &path);

/// Whether a header may go on the wire: no control character in the name or value (a tab inside the value
/// is allowed), so no line break can start a header or request of its own.
bool isSafeHeader(const QString &name, const QString &value);

/// Sets each safe extra header, replacing a field of the same name in any letter case; an unsafe one is left
/// out (logged by name only).
void applyHeaders(QNetworkRequest &request, const std::optional<std::map<QString, QString>> &headers);

/// A JSON object whose members keep the order they were set in, for request bodies.
class OrderedObject {
public:
    /// Replaces the member named `key` where it stands, or appends it.
    void set(const QString &key, const QJsonValue &value);
    void setEncoded(const QString &key, QByteArray json);
    /// Sets each member of `members` (a configuration's extra body), when there are any.
    void setAll(const std::optional<JSONValue::Object> &members);
    /// Compact JSON text.
    QByteArray toJson() const;

private:
    std::vector<std::pair<QString, QByteArray>> m_members;
};

/// Compact JSON text of any value; numbers never follow the process locale.
QByteArray encode(const QJsonValue &value);

/// How much of a response Qt may hold before the client has read it.
constexpr qint64 readBufferBytes = 256 * 1024;
/// The longest 200 body `get` reads; model lists and account documents are far smaller.
constexpr qsizetype getBodyCap = 8 * 1024 * 1024;

/// The failure of an answer that passed a size limit of `limitBytes`: it is not read any further.
ProviderError tooLarge(qsizetype limitBytes);

/// The body of a 200 answer, or why there is none.
using GetResult = std::variant<QByteArray, RequestFailure>;

/// Sends a GET that gives up after 20 s without progress. `done` gets the body of a 200 answer (tooLarge
/// past `getBodyCap`); ProviderError::http with the message of the body (read up to 64 KiB) for any other
/// status; or the transport failure. Called once on `context`'s thread, or never when `context` is destroyed first.
void get(QNetworkAccessManager &network, const QNetworkRequest &request, QObject *context,
         std::function<void(GetResult)> done);

} // namespace ProviderHttp
