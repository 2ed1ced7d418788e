#pragma once

#include <QString>
#include <QStringList>

#include <JavaScriptCore/JavaScript.h>

#include <functional>
#include <initializer_list>
#include <unordered_map>

/// Small owning wrappers around the JavaScriptCore C API, shared by the script runner and the renderer.
/// Every call into the engine can come back empty (an exception, or a script stopped by the time limit):
/// check each value before using it.
namespace jsc {

/// An owned engine string.
class String {
public:
    String() = default;
    explicit String(const QString &text);
    explicit String(const char *utf8);
    /// Takes over a string that the engine handed out with a +1 reference (a "Copy" or "Create" call).
    static String adopt(JSStringRef ref);
    String(const String &other);
    String &operator=(const String &other);
    String(String &&other) noexcept;
    String &operator=(String &&other) noexcept;
    ~String();

    JSStringRef get() const { return m_ref; }
    QString toQString() const;

private:
    JSStringRef m_ref = nullptr;
};

/// `value` as an object; null when it is none (or null itself).
JSObjectRef asObject(JSContextRef context, JSValueRef value);

/// A value kept alive (protected from collection) while this object lives; destroy it before its context.
class Value {
public:
    Value() = default;
    Value(JSContextRef context, JSValueRef value);
    Value(const Value &other);
    Value &operator=(const Value &other);
    Value(Value &&other) noexcept;
    Value &operator=(Value &&other) noexcept;
    ~Value();

    JSValueRef get() const { return m_value; }
    /// The value as an object; null when it is not one.
    JSObjectRef object() const;
    explicit operator bool() const { return m_value != nullptr; }

private:
    JSContextRef m_context = nullptr;
    JSValueRef m_value = nullptr;
};

/// What one entry into the engine gave back: a value, or the exception it threw. Both are null when the
/// engine stopped the script without an exception (time limit).
struct Completion {
    JSValueRef value = nullptr;
    JSValueRef exception = nullptr;
    bool ok() const { return value != nullptr && exception == nullptr; }
};

/// The arguments of one call of a host function, and the way to throw from it.
class Call {
public:
    Call(JSContextRef context, size_t count, const JSValueRef arguments[], JSValueRef *exception)
        : m_context(context), m_count(count), m_arguments(arguments), m_exception(exception) {}

    JSContextRef context() const { return m_context; }
    size_t count() const { return m_count; }
    /// The argument at `index`; undefined when the caller passed fewer.
    JSValueRef argument(size_t index) const;
    /// Makes the call throw a new Error with `message`; returns undefined, for the host function to return.
    JSValueRef throwError(const QString &message) const;
    /// Makes the call throw `exception` (one that an engine call gave back); returns undefined.
    JSValueRef rethrow(JSValueRef exception) const;

private:
    JSContextRef m_context;
    size_t m_count;
    const JSValueRef *m_arguments;
    JSValueRef *m_exception;
};

/// A host function: gets the call, returns its value (null means undefined).
using HostFunction = std::function<JSValueRef(const Call &)>;

/// One global context in a context group of its own. Not thread-safe: create, use and destroy it on one thread.
class Context {
public:
    Context();
    ~Context();
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;

    /// False when the engine could not make a context; nothing else may be called then.
    bool isValid() const { return m_context != nullptr; }
    JSGlobalContextRef get() const { return m_context; }
    JSObjectRef globalObject() const;

    /// Evaluates `source`; `sourceURL` (may be empty) and `firstLine` name it in error reports.
    Completion evaluate(const QString &source, const QString &sourceURL = {}, int firstLine = 1);
    /// Calls `function` with `thisObject` (null: the global object) and `arguments`.
    Completion call(JSObjectRef function, JSObjectRef thisObject, std::initializer_list<JSValueRef> arguments);
    Completion call(JSObjectRef function, JSObjectRef thisObject, size_t count, const JSValueRef arguments[]);
    /// Reads `object[name]` (null object: the global object); a getter may throw.
    Completion property(JSObjectRef object, const QString &name);
    /// Sets `object[name]` (null object: the global object); false when a setter threw (its exception goes
    /// to `exception` when given).
    bool setProperty(JSObjectRef object, const QString &name, JSValueRef value, JSValueRef *exception = nullptr);

    JSValueRef string(const QString &text) const;
    JSValueRef number(double value) const;
    JSValueRef boolean(bool value) const;
    JSValueRef undefined() const;
    JSObjectRef newObject() const;
    JSObjectRef newArray(const QStringList &texts);
    /// A function that runs `function`; `function` lives as long as this context.
    JSObjectRef function(HostFunction function);

    /// The JavaScript string form of `value` (String(value)); the exception when the conversion throws.
    Completion toStringValue(JSValueRef value);
    /// The string form of `value` as text; empty when the conversion throws (`ok` false then).
    QString toQString(JSValueRef value, bool *ok = nullptr);

    /// While one entry into the engine runs, asks `stop` after `everySeconds` and then again every as long;
    /// when it answers true the script stops, which shows as a failed call. Set it before every entry.
    void setStopCheck(double everySeconds, std::function<bool()> stop);
    /// True once the stop check has stopped a script in this context.
    bool stopped() const { return m_stopped; }

private:
    static JSValueRef callHostFunction(JSContextRef context, JSObjectRef function, JSObjectRef thisObject,
                                       size_t count, const JSValueRef arguments[], JSValueRef *exception);
    void armStopCheck();

    JSContextGroupRef m_group = nullptr;
    JSGlobalContextRef m_context = nullptr;
    std::unordered_map<JSObjectRef, HostFunction> m_functions;
    std::function<bool()> m_stop;
    double m_stopEvery = 0;
    bool m_stopped = false;
};

} // namespace jsc
