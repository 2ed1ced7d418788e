// The globals a script sees beyond the language itself: console, ctx, fs, fetch and timers.
#include "scriptfiles.h"
#include "scriptrun.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>

namespace script {
namespace {

// A response is held whole for the script; a larger one stops the transfer and rejects the promise.
constexpr qint64 maxFetchBytes = 32 * 1024 * 1024;

// Builds the response object of fetch; json() throws the engine's SyntaxError on a non-JSON body.
const char responseBuilderSource[] = R"(globalThis.__mkres = function (status, ok, headers, body) {
  return {
    status: status, ok: ok, headers: headers, body: body,
    text: function () { return body; },
    json: function () { return JSON.parse(body); }
  };
};)";

/// The string form of argument `index`; false (with the call throwing) when the conversion throws.
bool textArgument(jsc::Context &context, const jsc::Call &call, size_t index, QString &text)
{
    // A missing argument arrives as undefined and converts to the text "undefined", so fs.exists()
    // without arguments asks about a file of that name. On false the exception is already set on
    // the call, and the host function has to return at once.
    const jsc::Completion converted = context.toStringValue(call.argument(index));
    if (!converted.ok()) {
        call.rethrow(converted.exception);
        return false;
    }
    text = context.toQString(converted.value);
    return true;
}

// CR, LF or NUL in a header would let the script forge further headers or a second request.
bool isSafeHeaderText(const QString &text)
{
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QChar(0));
}

// An HTTP token, so that the method cannot break the request line.
bool isHttpToken(const QString &text)
{
    static const QString punctuation = QStringLiteral("!#$%&'*+-.^_`|~");
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        // The ASCII test is needed because isLetterOrNumber() also accepts letters such as "É".
        // "PATCH" passes; "GET /x" fails at the space.
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || punctuation.contains(c)))
            return false;
    }
    return true;
}

// Why the transfer of a fetch failed, or nothing when it completed. An HTTP error status is an answer like
// any other; a connection lost or a time-out once the status line has come cuts the body, and fails too.
std::optional<QString> transferFailure(const QNetworkReply &reply, std::chrono::milliseconds timeout)
{
    using E = QNetworkReply::NetworkError;
    const E error = reply.error();
    if (error == E::NoError)
        return std::nullopt;
    // Past the size limit, handled before, a run never aborts a transfer it still waits for: a cancelled one
    // ran into the transfer time-out.
    if (error == E::OperationCanceledError || error == E::TimeoutError)
        return QStringLiteral("fetch: timed out — nothing arrived for %1 s")
            .arg(QString::number(std::chrono::duration<double>(timeout).count()));
    // Qt reports a 404 as ContentNotFoundError and a 500 as InternalServerError, which fall into
    // these two ranges; with an HTTP status present they count as answers, and the script gets a
    // response with ok false. The same errors without a status, as for a local file that is
    // missing, stay failures.
    const bool statusError = (error >= E::ContentAccessDenied && error <= E::UnknownContentError)
                             || (error >= E::InternalServerError && error <= E::UnknownServerError);
    if (statusError && reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return std::nullopt;
    return reply.errorString();
}

} // namespace

// Defines the response builder first, since the completion handler of fetch looks up __mkres by
// name; when that fails, none of the host globals is installed. The functions installed after it
// capture `this` and live as long as the context, so none may be called once this object is gone.
void ScriptRun::install()
{
    arm();
    if (const jsc::Completion c = m_context->evaluate(QString::fromUtf8(responseBuilderSource)); !c.ok())
        return fail(c);
    installConsole();
    installContext();
    installFiles();
    installFetch();
    installTimers();
}

void ScriptRun::installConsole()
{
    // One function serves all three console names, so the log callback cannot tell a warning from
    // a plain line. An argument whose conversion throws adds an empty text instead of making the
    // call throw, and a call without arguments logs an empty line.
    const JSObjectRef log = m_context->function([this](const jsc::Call &call) {
        QStringList parts;
        for (size_t i = 0; i < call.count(); ++i)
            parts.append(m_context->toQString(call.argument(i)));
        if (m_onLog)
            m_onLog(parts.join(QLatin1Char(' ')));
        return nullptr;
    });
    const JSObjectRef console = m_context->newObject();
    for (const char *name : {"log", "warn", "error"})
        m_context->setProperty(console, QString::fromLatin1(name), log);
    m_context->setProperty(nullptr, QStringLiteral("console"), console);
}

void ScriptRun::installContext()
{
    const JSObjectRef ctx = m_context->newObject();
    // Each value is copied into its getter, which outlives this function; scripts therefore see
    // the values as they were at installation, the home folder included.
    const auto getter = [&](const char *name, const QString &value) {
        m_context->setProperty(ctx, QString::fromLatin1(name), m_context->function([this, value](const jsc::Call &) {
            return m_context->string(value);
        }));
    };
    getter("getApp", m_env.app);
    getter("getAppName", m_env.appName);
    getter("getSource", m_env.source);
    getter("getPreset", m_env.preset);
    getter("getHome", QDir::homePath());
    m_context->setProperty(nullptr, QStringLiteral("__ctx"), ctx);
}

void ScriptRun::installFiles()
{
    const JSObjectRef fs = m_context->newObject();
    const auto add = [&](const char *name, jsc::HostFunction function) {
        m_context->setProperty(fs, QString::fromLatin1(name), m_context->function(std::move(function)));
    };
    add("read", [this](const jsc::Call &call) -> JSValueRef {
        QString path;
        if (!textArgument(*m_context, call, 0, path))
            return nullptr;
        // Once isLive() says no, the read ends at its next chunk with the message given here,
        // which is thrown in the script like any other file error.
        const Result<QString> text = files::read(path, [this] { return isLive(); }, ScriptProtocol::timedOutMessage(m_limit));
        return text ? m_context->string(text.value()) : call.throwError(text.error());
    });
    // Builds the host functions of write and append, which share a signature. The path is
    // converted first, and a conversion that throws ends the call before the file is touched.
    // Success returns null, which the script sees as undefined.
    const auto writer = [this](Status (*operation)(const QString &, const QString &)) {
        return [this, operation](const jsc::Call &call) -> JSValueRef {
            QString path;
            QString text;
            if (!textArgument(*m_context, call, 0, path) || !textArgument(*m_context, call, 1, text))
                return nullptr;
            const Status status = operation(path, text);
            return status ? nullptr : call.throwError(status.error());
        };
    };
    add("write", writer(&files::write));
    add("append", writer(&files::append));
    add("exists", [this](const jsc::Call &call) -> JSValueRef {
        QString path;
        if (!textArgument(*m_context, call, 0, path))
            return nullptr;
        return m_context->boolean(files::exists(path));
    });
    add("list", [this](const jsc::Call &call) -> JSValueRef {
        QString path;
        if (!textArgument(*m_context, call, 0, path))
            return nullptr;
        const Result<QStringList> names = files::list(path);
        return names ? m_context->newArray(names.value()) : call.throwError(names.error());
    });
    m_context->setProperty(nullptr, QStringLiteral("fs"), fs);
}

void ScriptRun::installFetch()
{
    m_context->setProperty(nullptr, QStringLiteral("fetch"),
                           m_context->function([this](const jsc::Call &call) { return fetch(call); }));
}

// Problems found before the request is sent (a bad URL, method or header, a getter that throws)
// are thrown from the call itself; what goes wrong in the transfer rejects the promise. The
// options are read here, synchronously, so later changes to the options object have no effect on
// the request.
JSValueRef ScriptRun::fetch(const jsc::Call &call)
{
    const JSContextRef context = m_context->get();
    QString urlText;
    if (!textArgument(*m_context, call, 0, urlText))
        return nullptr;
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return call.throwError(QStringLiteral("fetch: ") + urlText);

    QNetworkRequest request(url);
    request.setTransferTimeout(int(m_fetchTimeout.count()));
    QString method = QStringLiteral("GET");
    QByteArray body;
    // Without an options object the defaults stand: GET with an empty body. A method that is not a
    // string is ignored, while a string is upper-cased before the token test, so "post" is sent as
    // "POST" and "" throws.
    if (const JSObjectRef options = jsc::asObject(context, call.argument(1))) {
        const jsc::Completion methodValue = m_context->property(options, QStringLiteral("method"));
        if (!methodValue.ok())
            return call.rethrow(methodValue.exception);
        if (JSValueIsString(context, methodValue.value)) {
            method = m_context->toQString(methodValue.value).toUpper();
            if (!isHttpToken(method))
                return call.throwError(QStringLiteral("fetch: invalid method ") + method);
        }

        const jsc::Completion headersValue = m_context->property(options, QStringLiteral("headers"));
        if (!headersValue.ok())
            return call.rethrow(headersValue.exception);
        if (const JSObjectRef headers = jsc::asObject(context, headersValue.value)) {
            // The name array is owned here and has to be released on both outcomes, so a header
            // that throws only ends the loop, and the return comes after the release.
            const JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(context, headers);
            const size_t count = JSPropertyNameArrayGetCount(names);
            QList<QPair<QString, QString>> pairs;
            bool threw = false;
            for (size_t i = 0; i < count && !threw; ++i) {
                // The array owns its names, while adopt() takes over a reference; the retain
                // supplies the one that is given back later.
                const QString name = jsc::String::adopt(JSStringRetain(JSPropertyNameArrayGetNameAtIndex(names, i))).toQString();
                const jsc::Completion value = m_context->property(headers, name);
                // A failed property read stands in for the conversion's result, so one test covers
                // both a getter and a toString() that throws.
                const jsc::Completion text = value.ok() ? m_context->toStringValue(value.value) : value;
                threw = !text.ok();
                if (threw)
                    call.rethrow(text.exception);
                else
                    pairs.append({name, m_context->toQString(text.value)});
            }
            JSPropertyNameArrayRelease(names);
            if (threw)
                return nullptr;
            for (const auto &[name, value] : pairs) {
                if (!isSafeHeaderText(name) || !isSafeHeaderText(value))
                    return call.throwError(QStringLiteral("fetch: a header name or value holds CR, LF or NUL"));
                request.setRawHeader(name.toUtf8(), value.toUtf8());
            }
        }

        const jsc::Completion bodyValue = m_context->property(options, QStringLiteral("body"));
        if (!bodyValue.ok())
            return call.rethrow(bodyValue.exception);
        // A string is sent as it stands, with no Content-Type added; undefined and null mean no
        // body. Other values go through JSON.stringify, so {a: 1} is sent as {"a":1}. When that
        // gives undefined, as for a function, the body stays empty.
        if (JSValueIsString(context, bodyValue.value)) {
            body = m_context->toQString(bodyValue.value).toUtf8();
        } else if (!JSValueIsUndefined(context, bodyValue.value) && !JSValueIsNull(context, bodyValue.value)) {
            const jsc::Completion json = m_context->property(nullptr, QStringLiteral("JSON"));
            if (!json.ok())
                return call.rethrow(json.exception);
            if (const JSObjectRef jsonObject = jsc::asObject(context, json.value)) {
                const jsc::Completion stringify = m_context->property(jsonObject, QStringLiteral("stringify"));
                if (!stringify.ok())
                    return call.rethrow(stringify.exception);
                const jsc::Completion text = m_context->call(jsc::asObject(context, stringify.value), jsonObject,
                                                             {bodyValue.value});
                if (!text.ok())
                    return call.rethrow(text.exception);
                if (JSValueIsString(context, text.value))
                    body = m_context->toQString(text.value).toUtf8();
            }
            const QList<QByteArray> present = request.rawHeaderList();
            const bool hasContentType = std::any_of(present.begin(), present.end(), [](const QByteArray &name) {
                return name.compare("content-type", Qt::CaseInsensitive) == 0;
            });
            if (!hasContentType)
                request.setRawHeader("Content-Type", "application/json");
        }
    }

    JSObjectRef resolve = nullptr;
    JSObjectRef reject = nullptr;
    JSValueRef exception = nullptr;
    const JSObjectRef promise = JSObjectMakeDeferredPromise(context, &resolve, &reject, &exception);
    if (!promise)
        return call.rethrow(exception);

    QNetworkReply *reply = m_network->sendCustomRequest(request, method.toUtf8(), body);
    auto tooLarge = std::make_shared<bool>(false);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge](qint64 received) {
        // The flag is set before abort(), because abort() can emit finished before it returns, and
        // that handler needs the flag to tell this case from a time-out: both show as a cancelled
        // operation. The flag also keeps a further progress signal from aborting again.
        if (received > maxFetchBytes && !*tooLarge) {
            *tooLarge = true;
            reply->abort();
        }
    });
    // The collector cannot see references held in a C++ closure, so resolve and reject are
    // protected through jsc::Value for as long as the connection lasts. With `this` as receiver,
    // the connection also ends if the run object goes first.
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, tooLarge, resolve = jsc::Value(context, resolve), reject = jsc::Value(context, reject)] {
                reply->deleteLater();
                // After completion the promise never settles: nothing more reaches the caller.
                if (finished() || !m_context)
                    return;
                const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                const std::optional<QString> failure =
                    *tooLarge ? std::optional(QStringLiteral("fetch: the response is larger than %1 MiB")
                                                  .arg(maxFetchBytes / (1024 * 1024)))
                              : transferFailure(*reply, m_fetchTimeout);
                if (failure) {
                    const JSValueRef message = m_context->string(*failure);
                    const JSValueRef error = JSObjectMakeError(m_context->get(), 1, &message, nullptr);
                    arm();
                    if (const jsc::Completion c = m_context->call(reject.object(), nullptr, {error}); !c.ok())
                        fail(c);
                    return;
                }
                // A reply without an HTTP status gets code 0, for which ok is false below; 204
                // gives true and 304 gives false.
                const int code = status.isValid() ? status.toInt() : 0;
                const JSObjectRef headers = m_context->newObject();
                for (const auto &[name, value] : reply->rawHeaderPairs())
                    m_context->setProperty(headers, QString::fromUtf8(name), m_context->string(QString::fromUtf8(value)));
                QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                QString text = decoder.decode(reply->readAll());
                // A body that is not valid UTF-8, such as an image, reaches the script as an empty
                // string; its status and headers are still delivered.
                if (decoder.hasError())
                    text.clear();

                arm();
                const jsc::Completion builder = m_context->property(nullptr, QStringLiteral("__mkres"));
                if (!builder.ok())
                    return fail(builder);
                const jsc::Completion response = m_context->call(
                    jsc::asObject(m_context->get(), builder.value), nullptr,
                    {m_context->number(code), m_context->boolean(code >= 200 && code <= 299), headers,
                     m_context->string(text)});
                if (!response.ok())
                    return fail(response);
                // Settling the promise is an entry of its own, in which the script's waiting
                // callbacks can run, so arm() is called anew for it.
                arm();
                if (const jsc::Completion c = m_context->call(resolve.object(), nullptr, {response.value}); !c.ok())
                    fail(c);
            });
    return promise;
}

void ScriptRun::installTimers()
{
    const auto add = [&](const char *name, JSObjectRef function) {
        m_context->setProperty(nullptr, QString::fromLatin1(name), function);
    };
    add("setTimeout", m_context->function([this](const jsc::Call &call) { return schedule(call, false); }));
    add("setInterval", m_context->function([this](const jsc::Call &call) { return schedule(call, true); }));
    // Serves both clear functions, as timeouts and intervals share one map and one id sequence. An
    // id that is not in the map does nothing.
    const JSObjectRef clear = m_context->function([this](const jsc::Call &call) -> JSValueRef {
        const double id = JSValueToNumber(call.context(), call.argument(0), nullptr);
        // The range test comes first because converting NaN or an out-of-range double to int is
        // undefined. The comparison after the lookup refuses fractions: 7.5 finds timer 7 but does
        // not equal it.
        const auto it = id >= 1 && id < INT_MAX ? m_timers.find(int(id)) : m_timers.end();
        if (it != m_timers.end() && it->first == id) {
            // May run inside this timer's own callback: let the event loop delete it.
            it->second.timer->stop();
            it->second.timer->deleteLater();
            m_timers.erase(it);
        }
        return nullptr;
    });
    add("clearTimeout", clear);
    add("clearInterval", clear);
}

JSValueRef ScriptRun::schedule(const jsc::Call &call, bool repeats)
{
    const JSContextRef context = call.context();
    const JSValueRef callback = call.argument(0);
    // A callback that is not an object, such as a string of code, schedules nothing and gives 0,
    // an id that clearTimeout ignores.
    if (!JSValueIsObject(context, callback))
        return m_context->number(0);
    const int id = m_nextTimerID++;
    const double ms = call.count() > 1 ? JSValueToNumber(context, call.argument(1), nullptr) : 0;
    auto *timer = new QTimer(this);
    // Single-shot even for setInterval, as fire() restarts it: a 100 ms interval whose callback
    // takes 30 ms fires at about 100, 230 and 360 ms.
    timer->setSingleShot(true);
    // NaN (a text that is no number, or a conversion that threw) and negative delays fail the test
    // and become 0; 1e12 is cut to INT_MAX before the cast.
    timer->setInterval(ms >= 0 ? int(std::min(ms, double(INT_MAX))) : 0);
    connect(timer, &QTimer::timeout, this, [this, id] { fire(id); });
    m_timers[id] = Timer{timer, jsc::Value(context, callback), repeats};
    timer->start();
    return m_context->number(id);
}

void ScriptRun::fire(int id)
{
    if (finished())
        return;
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    // Copied out of the map because the entry can go before the callback ends: a one-shot is
    // erased just below, and an interval may clear itself. The copy keeps the function protected
    // while it runs.
    const jsc::Value callback = it->second.callback;
    const bool repeats = it->second.repeats;
    if (!repeats) {
        it->second.timer->deleteLater();
        m_timers.erase(it);
    }
    arm();
    if (const jsc::Completion c = m_context->call(callback.object(), nullptr, {}); !c.ok())
        return fail(c);
    // The callback may have completed the run or cleared this timer, so both are checked afresh
    // and the old iterator is not reused.
    if (!repeats || finished())
        return;
    // The interval counts from the end of each callback, unless the callback cleared it.
    if (it = m_timers.find(id); it != m_timers.end())
        it->second.timer->start();
}

} // namespace script
