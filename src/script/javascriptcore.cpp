#include "javascriptcore.h"

#include <vector>

// Exported by libjavascriptcoregtk but left out of its public headers.
extern "C" {
typedef bool (*JSShouldTerminateCallback)(JSContextRef context, void *userData);
JS_EXPORT void JSContextGroupSetExecutionTimeLimit(JSContextGroupRef group, double limit,
                                                   JSShouldTerminateCallback callback, void *userData);
}

#ifdef __SANITIZE_ADDRESS__
// Checked builds only. The engine's code keeps no frame pointers, so the fast unwinder ends an allocation's
// stack at the engine's first frame; the full one records whole stacks, for leak suppressions to name the
// engine's own functions rather than its whole module.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif

namespace jsc {

String::String(const QString &text)
    : m_ref(JSStringCreateWithCharacters(reinterpret_cast<const JSChar *>(text.utf16()), size_t(text.size())))
{
}

String::String(const char *utf8) : m_ref(JSStringCreateWithUTF8CString(utf8)) {}

String String::adopt(JSStringRef ref)
{
    String s;
    s.m_ref = ref;
    return s;
}

String::String(const String &other) : m_ref(other.m_ref)
{
    if (m_ref)
        JSStringRetain(m_ref);
}

String &String::operator=(const String &other)
{
    if (this != &other) {
        String copy(other);
        std::swap(m_ref, copy.m_ref);
    }
    return *this;
}

String::String(String &&other) noexcept : m_ref(std::exchange(other.m_ref, nullptr)) {}

String &String::operator=(String &&other) noexcept
{
    std::swap(m_ref, other.m_ref);
    return *this;
}

String::~String()
{
    if (m_ref)
        JSStringRelease(m_ref);
}

QString String::toQString() const
{
    if (!m_ref)
        return {};
    return QString(reinterpret_cast<const QChar *>(JSStringGetCharactersPtr(m_ref)), qsizetype(JSStringGetLength(m_ref)));
}

Value::Value(JSContextRef context, JSValueRef value) : m_context(context), m_value(value)
{
    if (m_value)
        JSValueProtect(m_context, m_value);
}

Value::Value(const Value &other) : Value(other.m_context, other.m_value) {}

Value &Value::operator=(const Value &other)
{
    if (this != &other) {
        Value copy(other);
        std::swap(m_context, copy.m_context);
        std::swap(m_value, copy.m_value);
    }
    return *this;
}

Value::Value(Value &&other) noexcept
    : m_context(std::exchange(other.m_context, nullptr)), m_value(std::exchange(other.m_value, nullptr))
{
}

Value &Value::operator=(Value &&other) noexcept
{
    std::swap(m_context, other.m_context);
    std::swap(m_value, other.m_value);
    return *this;
}

Value::~Value()
{
    if (m_value)
        JSValueUnprotect(m_context, m_value);
}

JSObjectRef asObject(JSContextRef context, JSValueRef value)
{
    return value && JSValueIsObject(context, value) ? JSValueToObject(context, value, nullptr) : nullptr;
}

JSObjectRef Value::object() const
{
    return asObject(m_context, m_value);
}

JSValueRef Call::argument(size_t index) const
{
    return index < m_count ? m_arguments[index] : JSValueMakeUndefined(m_context);
}

JSValueRef Call::throwError(const QString &message) const
{
    const JSValueRef text = JSValueMakeString(m_context, String(message).get());
    return rethrow(JSObjectMakeError(m_context, 1, &text, nullptr));
}

JSValueRef Call::rethrow(JSValueRef exception) const
{
    if (m_exception)
        *m_exception = exception;
    return JSValueMakeUndefined(m_context);
}

namespace {

// The live contexts of this thread (a context never leaves its thread), for host functions to find theirs.
thread_local std::unordered_map<JSGlobalContextRef, Context *> contextsOfThread;

} // namespace

Context::Context()
{
    m_group = JSContextGroupCreate();
    if (!m_group)
        return;
    m_context = JSGlobalContextCreateInGroup(m_group, nullptr);
    if (m_context)
        contextsOfThread[m_context] = this;
}

Context::~Context()
{
    m_functions.clear(); // host functions may hold values of the context: let go of them while it lives
    if (m_context) {
        contextsOfThread.erase(m_context);
        JSGlobalContextRelease(m_context);
    }
    if (m_group)
        JSContextGroupRelease(m_group);
}

JSValueRef Context::callHostFunction(JSContextRef context, JSObjectRef function, JSObjectRef, size_t count,
                                     const JSValueRef arguments[], JSValueRef *exception)
{
    const auto owner = contextsOfThread.find(JSContextGetGlobalContext(context));
    if (owner == contextsOfThread.end())
        return JSValueMakeUndefined(context);
    const auto &functions = owner->second->m_functions;
    const auto host = functions.find(function);
    if (host == functions.end())
        return JSValueMakeUndefined(context);
    // A copy: the function may make new functions, which can rehash the table.
    const HostFunction run = host->second;
    const JSValueRef result = run(Call(context, count, arguments, exception));
    return result ? result : JSValueMakeUndefined(context);
}

JSObjectRef Context::globalObject() const
{
    return JSContextGetGlobalObject(m_context);
}

Completion Context::evaluate(const QString &source, const QString &sourceURL, int firstLine)
{
    Completion completion;
    const String url = sourceURL.isEmpty() ? String() : String(sourceURL);
    completion.value = JSEvaluateScript(m_context, String(source).get(), nullptr, url.get(), firstLine,
                                        &completion.exception);
    return completion;
}

Completion Context::call(JSObjectRef function, JSObjectRef thisObject, std::initializer_list<JSValueRef> arguments)
{
    return call(function, thisObject, arguments.size(), std::data(arguments));
}

Completion Context::call(JSObjectRef function, JSObjectRef thisObject, size_t count, const JSValueRef arguments[])
{
    Completion completion;
    if (!function || !JSObjectIsFunction(m_context, function)) {
        const JSValueRef text = string(QStringLiteral("not a function"));
        completion.exception = JSObjectMakeError(m_context, 1, &text, nullptr);
        return completion;
    }
    completion.value = JSObjectCallAsFunction(m_context, function, thisObject, count, arguments, &completion.exception);
    return completion;
}

Completion Context::property(JSObjectRef object, const QString &name)
{
    Completion completion;
    completion.value = JSObjectGetProperty(m_context, object ? object : globalObject(), String(name).get(),
                                           &completion.exception);
    return completion;
}

bool Context::setProperty(JSObjectRef object, const QString &name, JSValueRef value, JSValueRef *exception)
{
    JSValueRef thrown = nullptr;
    JSObjectSetProperty(m_context, object ? object : globalObject(), String(name).get(), value,
                        kJSPropertyAttributeNone, &thrown);
    if (exception)
        *exception = thrown;
    return thrown == nullptr;
}

JSValueRef Context::string(const QString &text) const
{
    return JSValueMakeString(m_context, String(text).get());
}

JSValueRef Context::number(double value) const
{
    return JSValueMakeNumber(m_context, value);
}

JSValueRef Context::boolean(bool value) const
{
    return JSValueMakeBoolean(m_context, value);
}

JSValueRef Context::undefined() const
{
    return JSValueMakeUndefined(m_context);
}

JSObjectRef Context::newObject() const
{
    return JSObjectMake(m_context, nullptr, nullptr);
}

JSObjectRef Context::newArray(const QStringList &texts)
{
    std::vector<JSValueRef> values;
    values.reserve(size_t(texts.size()));
    for (const QString &text : texts)
        values.push_back(string(text));
    return JSObjectMakeArray(m_context, values.size(), values.data(), nullptr);
}

JSObjectRef Context::function(HostFunction function)
{
    // A real function object, so that call, apply, bind and instanceof work as on any other. It carries no
    // data of its own: the table finds the host function by the object, and an entry whose object was
    // collected is replaced when the engine reuses its address for a new function.
    const JSObjectRef object = JSObjectMakeFunctionWithCallback(m_context, nullptr, callHostFunction);
    if (object)
        m_functions[object] = std::move(function);
    return object;
}

Completion Context::toStringValue(JSValueRef value)
{
    Completion completion;
    const String text = String::adopt(JSValueToStringCopy(m_context, value, &completion.exception));
    if (text.get() && !completion.exception)
        completion.value = JSValueMakeString(m_context, text.get());
    return completion;
}

QString Context::toQString(JSValueRef value, bool *ok)
{
    JSValueRef exception = nullptr;
    const String text = String::adopt(value ? JSValueToStringCopy(m_context, value, &exception) : nullptr);
    const bool converted = text.get() && !exception;
    if (ok)
        *ok = converted;
    return converted ? text.toQString() : QString();
}

void Context::setStopCheck(double everySeconds, std::function<bool()> stop)
{
    m_stop = std::move(stop);
    m_stopEvery = everySeconds;
    armStopCheck();
}

void Context::armStopCheck()
{
    // The engine asks once per arming, on this context's thread; a check that lets the script go on arms
    // the next one.
    const auto ask = [](JSContextRef, void *userData) {
        auto *self = static_cast<Context *>(userData);
        self->m_stopped = self->m_stop();
        if (!self->m_stopped)
            self->armStopCheck();
        return self->m_stopped;
    };
    JSContextGroupSetExecutionTimeLimit(m_group, m_stopEvery, ask, this);
}

} // namespace jsc
