#include "scriptrun.h"

#include "scriptfiles.h"

#include "model/language.h"
#include "model/messages.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace script {

ScriptRun::ScriptRun(std::shared_ptr<RunState> state, const ScriptProtocol::Request &request,
                     ScriptRunner::LogReceiver onLog, std::chrono::steady_clock::time_point deadline)
    : m_state(std::move(state)), m_env(request.env), m_onLog(std::move(onLog)), m_limit(request.limit),
      m_deadline(deadline), m_fetchTimeout(request.fetchTimeout), m_libraryPath(request.libraryPath)
{
}

ScriptRun::~ScriptRun()
{
    release();
}

void ScriptRun::execute(const QString &script, const QString &input)
{
    QEventLoop loop;
    m_state->setLoop(&loop);
    begin(script, input);
    // Timers, HTTP completions and the promise carry the run on from here, until something completes it.
    if (!finished())
        loop.exec();
    m_state->setLoop(nullptr);
    release();
}

void ScriptRun::begin(const QString &script, const QString &input)
{
    m_context = std::make_unique<jsc::Context>();
    if (!m_context->isValid()) {
        m_state->finish(Result<QString>::failure(QStringLiteral("JSContext")));
        return;
    }
    m_network = std::make_unique<QNetworkAccessManager>();
    install();
    if (finished())
        return;

    // A missing, unreadable or non-UTF-8 library is skipped: it is optional.
    if (const Result<QString> library = files::read(m_libraryPath, [this] { return isLive(); })) {
        arm();
        if (const jsc::Completion c = m_context->evaluate(library.value(), m_libraryPath); !c.ok())
            return fail(c);
    }

    arm();
    if (const jsc::Completion c = m_context->evaluate(script); !c.ok())
        return fail(c);
    arm();
    const jsc::Completion hasProcess = m_context->evaluate(QStringLiteral("typeof process === 'function'"));
    if (!hasProcess.ok() && m_context->stopped())
        return fail(hasProcess);
    if (!hasProcess.ok() || !JSValueToBoolean(m_context->get(), hasProcess.value)) {
        m_state->finish(Result<QString>::failure(L::scriptNoEntryPoint(QStringLiteral("process"))));
        return;
    }

    arm();
    JSValueRef exception = nullptr;
    if (!m_context->setProperty(nullptr, QStringLiteral("__input"), m_context->string(input), &exception))
        return fail({nullptr, exception});
    arm();
    const jsc::Completion promise = m_context->evaluate(QStringLiteral("Promise.resolve(process(__input, __ctx))"));
    if (!promise.ok())
        return fail(promise);
    if (finished())
        return;

    const JSObjectRef promiseObject = JSValueToObject(m_context->get(), promise.value, nullptr);
    arm();
    const jsc::Completion then = m_context->property(promiseObject, QStringLiteral("then"));
    if (!then.ok())
        return fail(then);
    const JSObjectRef onFulfilled = m_context->function([this](const jsc::Call &call) {
        m_state->finish(stringify(call.argument(0)));
        return nullptr;
    });
    const JSObjectRef onRejected = m_context->function([this](const jsc::Call &call) {
        m_state->finish(Result<QString>::failure(describe(call.argument(0))));
        return nullptr;
    });
    arm();
    const JSObjectRef thenFunction = JSValueToObject(m_context->get(), then.value, nullptr);
    if (const jsc::Completion c = m_context->call(thenFunction, promiseObject, {onFulfilled, onRejected}); !c.ok())
        return fail(c);
}

void ScriptRun::arm()
{
    // Checked often enough that a stopped run gives its thread back at once, not at its deadline.
    constexpr double checkEverySeconds = 0.1;
    const auto left = std::chrono::duration<double>(m_deadline - std::chrono::steady_clock::now()).count();
    m_context->setStopCheck(std::clamp(left, 0.001, checkEverySeconds), [this] { return !isLive(); });
}

void ScriptRun::fail(const jsc::Completion &completion)
{
    m_state->finish(Result<QString>::failure(describe(completion.exception)));
}

QString ScriptRun::describe(JSValueRef exception)
{
    // Once the engine stopped the script, whatever it threw on the way out is the time-out (a run stopped
    // by its caller has already completed, so nobody reads the text then).
    if (m_context->stopped())
        return ScriptProtocol::timedOutMessage(m_limit);
    const QString failed = Language::pick(QStringLiteral("Script failed"), QStringLiteral("Script lỗi"));
    if (!exception)
        return failed;
    const JSContextRef context = m_context->get();
    const JSObjectRef object = jsc::asObject(context, exception);
    bool ok = false;
    QString text;
    if (object) {
        if (const jsc::Completion message = m_context->property(object, QStringLiteral("message")); message.ok())
            text = m_context->toQString(message.value, &ok);
    } else {
        text = m_context->toQString(exception, &ok);
    }
    if (!ok)
        text = failed;
    if (object) {
        const jsc::Completion line = m_context->property(object, QStringLiteral("line"));
        if (line.ok() && JSValueIsNumber(context, line.value)) {
            const double number = JSValueToNumber(context, line.value, nullptr);
            // Errors raised by the engine outside any script code (JSON.stringify of the result) carry line 0;
            // a thrown object may name any number, and one outside the int range is no line at all.
            if (number >= 1 && number < double(INT_MAX) + 1)
                text += QStringLiteral(" (%1 %2)").arg(Language::pick(QStringLiteral("line"), QStringLiteral("dòng")))
                            .arg(int(number));
        }
    }
    return text;
}

Result<QString> ScriptRun::stringify(JSValueRef value)
{
    const JSContextRef context = m_context->get();
    const auto nothing = [] {
        return Result<QString>::failure(L::scriptReturnedNothing(QStringLiteral("process")));
    };
    if (!value || JSValueIsUndefined(context, value) || JSValueIsNull(context, value))
        return nothing();
    const auto stringForm = [&](JSValueRef v) {
        const jsc::Completion c = m_context->toStringValue(v);
        return c.ok() ? Result<QString>(m_context->toQString(c.value)) : Result<QString>::failure(describe(c.exception));
    };
    if (JSValueIsString(context, value) || JSValueIsNumber(context, value) || JSValueIsBoolean(context, value)
        || JSValueIsBigInt(context, value))
        return stringForm(value);

    // Anything else as JSON indented by two spaces. A failure to convert ends the run with its own error,
    // so "[object Object]" or an empty text never replaces the user's text.
    const jsc::Completion json = m_context->property(nullptr, QStringLiteral("JSON"));
    if (!json.ok())
        return Result<QString>::failure(describe(json.exception));
    if (const JSObjectRef jsonObject = jsc::asObject(context, json.value)) {
        const jsc::Completion method = m_context->property(jsonObject, QStringLiteral("stringify"));
        if (!method.ok())
            return Result<QString>::failure(describe(method.exception));
        if (const JSObjectRef stringify = jsc::asObject(context, method.value)) {
            const jsc::Completion text =
                m_context->call(stringify, jsonObject, {value, JSValueMakeNull(context), m_context->number(2)});
            if (!text.ok())
                return Result<QString>::failure(describe(text.exception));
            if (!JSValueIsUndefined(context, text.value))
                return stringForm(text.value);
        }
    }
    // JSON cannot represent it: a function still reads as its source; nothing else has a useful text.
    if (const JSObjectRef object = jsc::asObject(context, value); object && JSObjectIsFunction(context, object))
        return stringForm(value);
    return nothing();
}

void ScriptRun::release()
{
    for (auto &[id, timer] : m_timers)
        delete timer.timer;
    m_timers.clear();
    m_network.reset();
    m_context.reset();
}

} // namespace script
