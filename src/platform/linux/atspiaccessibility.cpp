#include "atspiaccessibility.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <functional>
#include <future>
#include <thread>
#include <vector>

// libatspi pulls in GLib, whose headers use names that Qt's keywords macros would break.
#undef signals
#include <atspi/atspi.h>
#include <atspi/atspi-gmain.h>

namespace platform {

/// The one thread on which libatspi is used. It runs its own GLib main context, on which libatspi's
/// connections live: their answers, signals and time-outs are handled as they come, and the questions are
/// posted to it as idle sources, which run in the order they came.
class AtspiAccessibility::Worker {
public:
    Worker() : m_thread([state = m_state] { run(*state); }) {}
    ~Worker()
    {
        post([state = m_state] { state->stopping = true; });
        // The last element may let go of the worker on the worker's own thread.
        if (std::this_thread::get_id() == m_thread.get_id())
            m_thread.detach();
        else
            m_thread.join();
    }

    static void post(std::function<void()> job)
    {
        using Job = std::function<void()>;
        GSource *source = g_idle_source_new();
        g_source_set_callback(
            source,
            [](gpointer job) {
                (*static_cast<Job *>(job))();
                return G_SOURCE_REMOVE;
            },
            new Job(std::move(job)), [](gpointer job) { delete static_cast<Job *>(job); });
        g_source_attach(source, context()); // wakes the worker
        g_source_unref(source);
    }

    /// Runs `job` on the worker with every D-Bus call bounded by `timeoutMs`; absent when it has not
    /// finished `timeoutMs + graceMs` from now, or libatspi could not start.
    template <class R>
    std::optional<R> call(int timeoutMs, int graceMs, std::function<R()> job)
    {
        auto promise = std::make_shared<std::promise<std::optional<R>>>();
        auto future = promise->get_future();
        post([state = m_state, promise, job = std::move(job), timeoutMs] {
            if (!state->started) {
                promise->set_value(std::nullopt);
                return;
            }
            atspi_set_timeout(timeoutMs, timeoutMs);
            state->asked = true;
            promise->set_value(job());
        });
        if (future.wait_for(std::chrono::milliseconds(timeoutMs + graceMs)) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }

    bool started() const { return m_state->started; }

    /// libatspi opens a direct connection to each application it meets and attaches it to the default GLib
    /// context, which Qt iterates on the main thread: that thread would read the answers this worker waits for
    /// (the call then waits out its whole time-out) and run libatspi's handlers beside it. Every application's
    /// connection is moved onto the worker's own context instead.
    static void adoptConnections()
    {
        AtspiAccessible *desktop = atspi_get_desktop(0);
        if (!desktop)
            return;
        for (guint i = 0; i < desktop->children->len; ++i) {
            const auto *app = static_cast<AtspiAccessible *>(g_ptr_array_index(desktop->children, i));
            if (app->parent.app && app->parent.app->bus)
                atspi_dbus_connection_setup_with_g_main(app->parent.app->bus, context()); // no-op when already there
        }
        g_object_unref(desktop);
    }

private:
    /// Shared with the thread, which may outlive the worker (see the destructor).
    struct State {
        std::atomic<bool> started{false};
        bool asked = false;    // the worker's thread only: a question was asked, so libatspi has its desktop
        bool stopping = false; // the worker's thread only
    };

    static GMainContext *context()
    {
        static GMainContext *const own = g_main_context_new();
        return own;
    }

    static void run(State &state)
    {
        // atspi_init() attaches the bus to the default context, which Qt iterates on the main thread; move
        // it to a context that only the worker touches. libatspi's state is the process's: it is set up
        // once and kept (a later worker takes it over), since it cannot be set up again after atspi_exit().
        state.started = atspi_init() <= 1; // 1: already set up
        if (state.started)
            atspi_set_main_context(context());
        // A question, or an answer that came between two, may have opened connections.
        while (!state.stopping) {
            g_main_context_iteration(context(), TRUE);
            if (state.asked)
                adoptConnections();
        }
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
    std::thread m_thread;
};

namespace {

constexpr int graceMs = 1000; // on top of an element's time-out, for libatspi's own bookkeeping
constexpr int maxVisitedNodes = 3000;

/// An AT-SPI object, released on the worker thread.
class AtspiElement final : public AccessibleElement {
public:
    AtspiElement(AtspiAccessible *object, int timeoutMs, std::weak_ptr<AtspiAccessibility::Worker> worker)
        : object(object), timeoutMs(timeoutMs), m_worker(std::move(worker))
    {
    }
    ~AtspiElement() override
    {
        if (auto worker = m_worker.lock())
            worker->post([object = object] { g_object_unref(object); });
    }
    AtspiAccessible *const object;
    const int timeoutMs;

private:
    std::weak_ptr<AtspiAccessibility::Worker> m_worker;
};

AccessError errorFrom(GError *error)
{
    const QByteArray message = error && error->message ? QByteArray(error->message) : QByteArray();
    if (error)
        g_error_free(error);
    if (message.contains("UnknownObject") || message.contains("ServiceUnknown") || message.contains("gone"))
        return AccessError::invalidElement;
    if (message.contains("UnknownMethod") || message.contains("UnknownInterface"))
        return AccessError::notImplemented;
    return AccessError::cannotComplete;
}

template <class T>
Access<T> orCannotComplete(std::optional<Access<T>> answer)
{
    return answer ? *answer : Access<T>(AccessError::cannotComplete);
}

bool hasState(AtspiAccessible *object, AtspiStateType state)
{
    AtspiStateSet *states = atspi_accessible_get_state_set(object);
    if (!states)
        return false;
    const bool has = atspi_state_set_contains(states, state);
    g_object_unref(states);
    return has;
}

std::vector<AtspiAccessible *> childrenOf(AtspiAccessible *object)
{
    std::vector<AtspiAccessible *> children;
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count; ++i) {
        if (AtspiAccessible *child = atspi_accessible_get_child_at_index(object, i, nullptr))
            children.push_back(child);
    }
    return children;
}

void release(std::vector<AtspiAccessible *> &objects)
{
    for (AtspiAccessible *object : objects)
        g_object_unref(object);
    objects.clear();
}

// The registered application of process `pid` (a new reference), or null.
AtspiAccessible *applicationOf(qint64 pid)
{
    AtspiAccessible *desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    atspi_accessible_clear_cache(desktop); // applications come and go; ask the registry afresh
    AtspiAccessible *found = nullptr;
    std::vector<AtspiAccessible *> apps = childrenOf(desktop);
    for (AtspiAccessible *&app : apps) {
        if (!found && qint64(atspi_accessible_get_process_id(app, nullptr)) == pid)
            std::swap(found, app);
    }
    apps.erase(std::remove(apps.begin(), apps.end(), nullptr), apps.end());
    release(apps);
    g_object_unref(desktop);
    // Looking the applications up opened direct connections to those met for the first time.
    AtspiAccessibility::Worker::adoptConnections();
    return found;
}

// One request to an application that searches its own tree (GTK and the browsers can; Qt cannot).
AtspiAccessible *focusedBySearch(AtspiAccessible *window)
{
    AtspiCollection *collection = atspi_accessible_get_collection_iface(window);
    if (!collection)
        return nullptr;
    GArray *stateList = g_array_new(FALSE, FALSE, sizeof(AtspiStateType));
    const AtspiStateType focused = ATSPI_STATE_FOCUSED;
    g_array_append_val(stateList, focused);
    AtspiStateSet *states = atspi_state_set_new(stateList);
    AtspiMatchRule *rule = atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_ALL,
                                                nullptr, ATSPI_Collection_MATCH_ALL, nullptr,
                                                ATSPI_Collection_MATCH_ALL, FALSE);
    GArray *matches = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 1, TRUE,
                                                   nullptr);
    AtspiAccessible *found = nullptr;
    if (matches) {
        for (guint i = 0; i < matches->len; ++i) {
            AtspiAccessible *match = g_array_index(matches, AtspiAccessible *, i);
            if (!found)
                found = match;
            else
                g_object_unref(match);
        }
        g_array_free(matches, TRUE);
    }
    g_object_unref(rule);
    g_object_unref(states);
    g_array_free(stateList, TRUE);
    g_object_unref(collection);
    return found;
}

// The focused element under the active windows (all windows when none is active): by the application's
// own search when it has one, else depth-first through the showing part of the tree.
AtspiAccessible *focusedIn(AtspiAccessible *app, const QDeadlineTimer &deadline)
{
    std::vector<AtspiAccessible *> windows = childrenOf(app);
    std::vector<AtspiAccessible *> stack;
    for (AtspiAccessible *&window : windows) {
        if (hasState(window, ATSPI_STATE_ACTIVE))
            stack.push_back(std::exchange(window, nullptr));
    }
    if (stack.empty())
        stack.swap(windows);
    windows.erase(std::remove(windows.begin(), windows.end(), nullptr), windows.end());
    release(windows);

    AtspiAccessible *found = nullptr;
    for (AtspiAccessible *window : stack) {
        if ((found = focusedBySearch(window)))
            break;
    }
    int visited = 0;
    while (!found && !stack.empty() && visited < maxVisitedNodes && !deadline.hasExpired()) {
        AtspiAccessible *node = stack.back();
        stack.pop_back();
        ++visited;
        AtspiStateSet *states = atspi_accessible_get_state_set(node);
        const bool focused = states && atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
        const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
        if (states)
            g_object_unref(states);
        if (focused) {
            found = node;
            break;
        }
        if (showing) {
            std::vector<AtspiAccessible *> children = childrenOf(node);
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
        g_object_unref(node);
    }
    release(stack);
    return found;
}

AtspiAccessible *objectOf(const ElementRef &element)
{
    const auto *atspi = dynamic_cast<const AtspiElement *>(element.get());
    return atspi ? atspi->object : nullptr;
}

int timeoutOf(const ElementRef &element)
{
    const auto *atspi = dynamic_cast<const AtspiElement *>(element.get());
    return atspi ? atspi->timeoutMs : 250;
}

// The selection as start and end offsets, or the caret when nothing is selected.
Access<std::pair<int, int>> selectionOf(AtspiText *text)
{
    GError *error = nullptr;
    const gint count = atspi_text_get_n_selections(text, &error);
    if (error)
        return errorFrom(error);
    if (count > 0) {
        AtspiRange *range = atspi_text_get_selection(text, 0, &error);
        if (error || !range) {
            g_free(range); // allocated even when the call failed
            return errorFrom(error);
        }
        const std::pair<int, int> offsets{std::min(range->start_offset, range->end_offset),
                                          std::max(range->start_offset, range->end_offset)};
        g_free(range);
        return offsets;
    }
    const gint caret = atspi_text_get_caret_offset(text, &error);
    if (error)
        return errorFrom(error);
    return std::pair{int(caret), int(caret)};
}

Access<QString> textBetween(AtspiText *text, int start, int end)
{
    GError *error = nullptr;
    gchar *string = atspi_text_get_text(text, start, end, &error);
    if (error)
        return errorFrom(error);
    const QString result = QString::fromUtf8(string);
    g_free(string);
    return result;
}

QByteArray toolkitOf(AtspiAccessible *object)
{
    AtspiAccessible *application = atspi_accessible_get_application(object, nullptr);
    if (!application)
        return {};
    gchar *name = atspi_accessible_get_toolkit_name(application, nullptr);
    const QByteArray toolkit(name);
    g_free(name);
    g_object_unref(application);
    return toolkit;
}

// Runs `work` with the element's Text interface; attributeUnsupported when it has none.
template <class T>
Access<T> withText(AtspiAccessible *object, const std::function<Access<T>(AtspiText *)> &work)
{
    if (!object)
        return AccessError::invalidElement;
    AtspiText *text = atspi_accessible_get_text_iface(object);
    if (!text)
        return AccessError::attributeUnsupported;
    Access<T> result = work(text);
    g_object_unref(text);
    return result;
}

} // namespace

AtspiAccessibility::AtspiAccessibility() : m_worker(std::make_shared<Worker>()) {}

AtspiAccessibility::~AtspiAccessibility() = default;

Access<ElementRef> AtspiAccessibility::focusedElement(qint64 pid, int timeoutMs)
{
    std::weak_ptr<Worker> worker = m_worker;
    // The main thread (the focus taken as a trigger fires) waits no longer than asked: the whole interface
    // waits with it. An answer that comes later is dropped.
    const bool mainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    // The element is wrapped on the worker, so that it is released even when the caller stopped waiting.
    const auto found = m_worker->call<Access<ElementRef>>(timeoutMs, mainThread ? 0 : graceMs, [pid, timeoutMs, worker] {
        AtspiAccessible *app = applicationOf(pid);
        if (!app)
            return Access<ElementRef>(AccessError::notImplemented);
        AtspiAccessible *focused = focusedIn(app, QDeadlineTimer(timeoutMs));
        g_object_unref(app);
        if (!focused)
            return Access<ElementRef>(AccessError::noValue);
        return Access<ElementRef>(std::make_shared<AtspiElement>(focused, timeoutMs, worker));
    });
    if (!found)
        return m_worker->started() ? AccessError::cannotComplete : AccessError::apiDisabled;
    return *found;
}

Access<QString> AtspiAccessibility::selectedText(const ElementRef &element)
{
    AtspiAccessible *object = objectOf(element);
    return orCannotComplete(m_worker->call<Access<QString>>(timeoutOf(element), graceMs, [object] {
        return withText<QString>(object, [](AtspiText *text) -> Access<QString> {
            const auto selection = selectionOf(text);
            if (const auto *error = std::get_if<AccessError>(&selection))
                return *error;
            const auto [start, end] = std::get<std::pair<int, int>>(selection);
            return start == end ? Access<QString>(QString()) : textBetween(text, start, end);
        });
    }));
}

Access<TextRange> AtspiAccessibility::selectedRange(const ElementRef &element)
{
    AtspiAccessible *object = objectOf(element);
    return orCannotComplete(m_worker->call<Access<TextRange>>(timeoutOf(element), graceMs, [object] {
        return withText<TextRange>(object, [](AtspiText *text) -> Access<TextRange> {
            const auto selection = selectionOf(text);
            if (const auto *error = std::get_if<AccessError>(&selection))
                return *error;
            const auto [start, end] = std::get<std::pair<int, int>>(selection);
            return TextRange{start, end - start};
        });
    }));
}

Access<QString> AtspiAccessibility::stringForRange(const ElementRef &element, TextRange range)
{
    AtspiAccessible *object = objectOf(element);
    return orCannotComplete(m_worker->call<Access<QString>>(timeoutOf(element), graceMs, [object, range] {
        return withText<QString>(object, [range](AtspiText *text) {
            return textBetween(text, range.location, range.location + range.length);
        });
    }));
}

Access<int> AtspiAccessibility::characterCount(const ElementRef &element)
{
    AtspiAccessible *object = objectOf(element);
    return orCannotComplete(m_worker->call<Access<int>>(timeoutOf(element), graceMs, [object] {
        return withText<int>(object, [](AtspiText *text) -> Access<int> {
            GError *error = nullptr;
            const gint count = atspi_text_get_character_count(text, &error);
            if (error)
                return errorFrom(error);
            return int(count);
        });
    }));
}

std::optional<AccessError> AtspiAccessibility::setSelectedText(const ElementRef &element, const QString &newText)
{
    AtspiAccessible *object = objectOf(element);
    const auto answer = m_worker->call<std::optional<AccessError>>(timeoutOf(element), graceMs,
                                                                   [object, newText]() -> std::optional<AccessError> {
        const auto selection = withText<std::pair<int, int>>(object, selectionOf);
        if (const auto *error = std::get_if<AccessError>(&selection))
            return *error;
        const auto [start, end] = std::get<std::pair<int, int>>(selection);
        AtspiEditableText *editable = atspi_accessible_get_editable_text_iface(object);
        if (!editable)
            return AccessError::attributeUnsupported;
        // Everything the insert needs is looked up first: between the delete and the insert the field
        // shows neither the old text nor the new one.
        // GTK reads the length in bytes as libatspi documents; Qt reads it in UTF-16 units.
        const bool isQt = toolkitOf(object).startsWith("Qt");
        const QByteArray utf8 = newText.toUtf8();
        const int length = isQt ? int(newText.size()) : int(utf8.size());
        GError *error = nullptr;
        bool done = end == start || atspi_editable_text_delete_text(editable, start, end, &error);
        if (done && !error)
            done = atspi_editable_text_insert_text(editable, start, utf8.constData(), length, &error);
        g_object_unref(editable);
        if (error)
            return errorFrom(error);
        if (!done)
            return AccessError::attributeUnsupported; // a read-only field says no without an error
        return std::nullopt;
    });
    return answer ? *answer : AccessError::cannotComplete;
}

std::optional<AccessError> AtspiAccessibility::setManualAccessibility(qint64)
{
    QDBusMessage set = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(set, QDBus::Block, 600);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return AccessError::apiDisabled;
    return std::nullopt;
}

} // namespace platform
