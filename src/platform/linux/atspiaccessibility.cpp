#include "atspiaccessibility.h"

#include "platform/linux/accessibilityswitch.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

namespace {

constexpr int graceMs = 1000; // on top of an element's time-out, for all the calls of one question
constexpr int maxVisitedNodes = 3000;

// Bits of an AT-SPI state set, and the values of its match rules.
constexpr int stateActive = 1;
constexpr int stateFocused = 12;
constexpr int stateShowing = 25;
constexpr int matchAll = 1;
constexpr uint sortCanonical = 1;

const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");
const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableTextInterface = QStringLiteral("org.a11y.atspi.EditableText");
const QString collectionInterface = QStringLiteral("org.a11y.atspi.Collection");
const QString applicationInterface = QStringLiteral("org.a11y.atspi.Application");
const QString busDaemon = QStringLiteral("org.freedesktop.DBus");

/// A private connection to the accessibility bus, for one read. An application may keep state for the
/// clients it has met until they leave the bus, so the connection closes when its last element goes.
class BusLink {
public:
    explicit BusLink(const QString &address)
        : m_name(QStringLiteral("tvx-accessibility-%1").arg(++s_opened))
        , m_bus(QDBusConnection::connectToBus(address, m_name))
    {
    }
    ~BusLink() { QDBusConnection::disconnectFromBus(m_name); }
    BusLink(const BusLink &) = delete;
    BusLink &operator=(const BusLink &) = delete;

    const QDBusConnection &bus() const { return m_bus; }

private:
    static inline std::atomic<int> s_opened{0};
    const QString m_name;
    const QDBusConnection m_bus;
};

/// An object of an application's accessibility tree: the application's bus name and the object's path.
struct Node {
    QString service;
    QString path;
};

class BusElement final : public AccessibleElement {
public:
    BusElement(std::shared_ptr<BusLink> link, Node node, QStringList interfaces, int timeoutMs)
        : link(std::move(link)), node(std::move(node)), interfaces(std::move(interfaces)), timeoutMs(timeoutMs)
    {
    }
    const std::shared_ptr<BusLink> link;
    const Node node;
    const QStringList interfaces;
    const int timeoutMs;
};

/// The time-out of one call: `timeoutMs`, or what is left until `deadline`; at least 1, since a call without
/// a time-out would wait the bus's default 25 s.
int callTimeout(const QDeadlineTimer &deadline, int timeoutMs)
{
    return int(std::clamp<qint64>(deadline.remainingTime(), 1, timeoutMs));
}

AccessError errorFrom(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name.contains(QLatin1String("UnknownObject")) || name.contains(QLatin1String("ServiceUnknown"))
        || name.contains(QLatin1String("NameHasNoOwner")))
        return AccessError::invalidElement;
    if (name.contains(QLatin1String("UnknownMethod")) || name.contains(QLatin1String("UnknownInterface"))
        || name.contains(QLatin1String("UnknownProperty")))
        return AccessError::notImplemented;
    return AccessError::cannotComplete; // NoReply: the application did not answer in time
}

/// Asks questions over one connection, each waiting at most `timeoutMs` and all of them together no longer
/// than `deadline`.
class Asker {
public:
    Asker(QDBusConnection bus, int timeoutMs, QDeadlineTimer deadline)
        : m_bus(std::move(bus)), m_timeoutMs(timeoutMs), m_deadline(deadline)
    {
    }

    /// The answer's arguments; cannotComplete as well when they are not of `signature`.
    Access<QVariantList> ask(const Node &node, const QString &interface, const QString &method,
                             const QVariantList &arguments, const QString &signature) const
    {
        QDBusMessage question = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        question.setArguments(arguments);
        const QDBusMessage reply = m_bus.call(question, QDBus::Block, callTimeout());
        if (reply.type() == QDBusMessage::ErrorMessage)
            return errorFrom(reply);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != signature)
            return AccessError::cannotComplete;
        return reply.arguments();
    }

    Access<QVariant> property(const Node &node, const QString &interface, const QString &name) const
    {
        const auto answer = ask(node, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                {interface, name}, QStringLiteral("v"));
        if (const auto *error = std::get_if<AccessError>(&answer))
            return *error;
        return std::get<QVariantList>(answer).at(0).value<QDBusVariant>().variant();
    }

    int callTimeout() const { return platform::callTimeout(m_deadline, m_timeoutMs); }
    bool expired() const { return m_deadline.hasExpired(); }
    const QDBusConnection &bus() const { return m_bus; }

private:
    QDBusConnection m_bus;
    int m_timeoutMs;
    QDeadlineTimer m_deadline;
};

std::vector<Node> nodesFrom(const QVariant &value)
{
    std::vector<Node> nodes;
    const auto list = value.value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        Node node;
        QDBusObjectPath path;
        list.beginStructure();
        list >> node.service >> path;
        list.endStructure();
        node.path = path.path();
        if (node.path != nullPath)
            nodes.push_back(std::move(node));
    }
    list.endArray();
    return nodes;
}

Access<std::vector<Node>> childrenOf(const Asker &asker, const Node &node)
{
    const auto answer = asker.ask(node, accessibleInterface, QStringLiteral("GetChildren"), {}, QStringLiteral("a(so)"));
    if (const auto *error = std::get_if<AccessError>(&answer))
        return *error;
    return nodesFrom(std::get<QVariantList>(answer).at(0));
}

/// The node's states as a bit set.
Access<quint64> statesOf(const Asker &asker, const Node &node)
{
    const auto answer = asker.ask(node, accessibleInterface, QStringLiteral("GetState"), {}, QStringLiteral("au"));
    if (const auto *error = std::get_if<AccessError>(&answer))
        return *error;
    const auto words = qdbus_cast<QList<uint>>(std::get<QVariantList>(answer).at(0));
    return quint64(words.value(0)) | quint64(words.value(1)) << 32;
}

bool has(const Access<quint64> &states, int state)
{
    const auto *bits = std::get_if<quint64>(&states);
    return bits && (*bits >> state & 1);
}

Access<QStringList> interfacesOf(const Asker &asker, const Node &node)
{
    const auto answer = asker.ask(node, accessibleInterface, QStringLiteral("GetInterfaces"), {}, QStringLiteral("as"));
    if (const auto *error = std::get_if<AccessError>(&answer))
        return *error;
    return std::get<QVariantList>(answer).at(0).toStringList();
}

bool timedOut(const AccessError *error)
{
    return error && *error == AccessError::cannotComplete;
}

/// Where the accessibility bus is, as the toolkits find it; absent when the session cannot say.
std::optional<QString> accessibilityBusAddress(int timeoutMs)
{
    if (const QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS"); !address.isEmpty())
        return address;
    const QDBusMessage question =
        accessibilityswitch::launcherCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(question, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("s"))
        return std::nullopt;
    return reply.arguments().at(0).toString();
}

/// The windows of the application of process `pid`. Its connection to the bus is found through the bus
/// daemon, which knows every connection's process; the registry and the other applications are not asked.
Access<std::vector<Node>> windowsOfProcess(const Asker &asker, qint64 pid)
{
    const auto names = asker.ask({busDaemon, QStringLiteral("/org/freedesktop/DBus")}, busDaemon,
                                 QStringLiteral("ListNames"), {}, QStringLiteral("as"));
    if (const auto *error = std::get_if<AccessError>(&names))
        return *error;
    // The daemon answers at once; all the questions go out before the first answer is awaited.
    std::vector<std::pair<QString, QDBusPendingCall>> owners;
    for (const QString &name : std::get<QVariantList>(names).at(0).toStringList()) {
        if (!name.startsWith(QLatin1Char(':')) || name == asker.bus().baseService())
            continue;
        QDBusMessage question = QDBusMessage::createMethodCall(busDaemon, QStringLiteral("/org/freedesktop/DBus"),
                                                               busDaemon, QStringLiteral("GetConnectionUnixProcessID"));
        question << name;
        owners.emplace_back(name, asker.bus().asyncCall(question, asker.callTimeout()));
    }
    AccessError failure = AccessError::notImplemented;
    for (auto &[name, owner] : owners) {
        QDBusPendingReply<uint> process = owner;
        process.waitForFinished();
        if (process.isError() || qint64(process.value()) != pid)
            continue;
        // A process may hold other connections to the bus than its toolkit's: only that one has a root.
        const auto windows = childrenOf(asker, {name, rootPath});
        if (std::holds_alternative<std::vector<Node>>(windows))
            return windows;
        if (timedOut(std::get_if<AccessError>(&windows)))
            failure = AccessError::cannotComplete;
    }
    return failure;
}

/// One request to an application that searches its own tree (GTK and the browsers can; Qt cannot).
Access<std::optional<Node>> focusedBySearch(const Asker &asker, const Node &window)
{
    const auto interfaces = interfacesOf(asker, window);
    if (const auto *error = std::get_if<AccessError>(&interfaces); error)
        return timedOut(error) ? Access<std::optional<Node>>(*error) : std::optional<Node>();
    if (!std::get<QStringList>(interfaces).contains(collectionInterface))
        return std::optional<Node>();
    QDBusArgument rule; // states, attributes, roles and interfaces, each with how it matches; then invert
    rule.beginStructure();
    rule << QList<int>{1 << stateFocused, 0} << matchAll;
    rule.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    rule.endMap();
    rule << matchAll << QList<int>{0, 0, 0, 0} << matchAll << QStringList() << matchAll << false;
    rule.endStructure();
    const auto matches = asker.ask(window, collectionInterface, QStringLiteral("GetMatches"),
                                   {QVariant::fromValue(rule), sortCanonical, 1, true}, QStringLiteral("a(so)"));
    if (const auto *error = std::get_if<AccessError>(&matches); error)
        return timedOut(error) ? Access<std::optional<Node>>(*error) : std::optional<Node>();
    const auto found = nodesFrom(std::get<QVariantList>(matches).at(0));
    return found.empty() ? std::nullopt : std::optional<Node>(found.front());
}

/// The focused node under the active windows (all windows when none is active): by the application's own
/// search when it has one, else depth-first through the showing part of the tree.
Access<Node> focusedIn(const Asker &asker, const std::vector<Node> &windows)
{
    std::vector<Node> stack;
    for (const Node &window : windows) {
        const auto states = statesOf(asker, window);
        if (timedOut(std::get_if<AccessError>(&states)))
            return AccessError::cannotComplete;
        if (has(states, stateActive))
            stack.push_back(window);
    }
    if (stack.empty())
        stack = windows;
    for (const Node &window : stack) {
        const auto found = focusedBySearch(asker, window);
        if (const auto *error = std::get_if<AccessError>(&found))
            return *error;
        if (const auto &node = std::get<std::optional<Node>>(found))
            return *node;
    }
    for (int visited = 0; !stack.empty() && visited < maxVisitedNodes; ++visited) {
        if (asker.expired())
            return AccessError::cannotComplete;
        const Node node = std::move(stack.back());
        stack.pop_back();
        const auto states = statesOf(asker, node);
        if (timedOut(std::get_if<AccessError>(&states)))
            return AccessError::cannotComplete;
        if (has(states, stateFocused))
            return node;
        if (has(states, stateShowing)) {
            const auto children = childrenOf(asker, node);
            if (timedOut(std::get_if<AccessError>(&children)))
                return AccessError::cannotComplete;
            if (const auto *nodes = std::get_if<std::vector<Node>>(&children))
                stack.insert(stack.end(), nodes->rbegin(), nodes->rend());
        }
    }
    return AccessError::noValue;
}

/// Runs `work` with the element's text; attributeUnsupported when it has none.
template <class T>
Access<T> withText(const ElementRef &element, const std::function<Access<T>(const Asker &, const Node &)> &work)
{
    const auto *found = dynamic_cast<const BusElement *>(element.get());
    if (!found)
        return AccessError::invalidElement;
    if (!found->interfaces.contains(textInterface))
        return AccessError::attributeUnsupported;
    const Asker asker(found->link->bus(), found->timeoutMs, QDeadlineTimer(found->timeoutMs + graceMs));
    return work(asker, found->node);
}

Access<int> intProperty(const Asker &asker, const Node &node, const QString &name)
{
    const auto value = asker.property(node, textInterface, name);
    if (const auto *error = std::get_if<AccessError>(&value))
        return *error;
    return std::get<QVariant>(value).toInt();
}

// The selection as start and end offsets, or the caret when nothing is selected.
Access<std::pair<int, int>> selectionOf(const Asker &asker, const Node &node)
{
    const auto count = asker.ask(node, textInterface, QStringLiteral("GetNSelections"), {}, QStringLiteral("i"));
    if (const auto *error = std::get_if<AccessError>(&count))
        return *error;
    if (std::get<QVariantList>(count).at(0).toInt() > 0) {
        const auto range = asker.ask(node, textInterface, QStringLiteral("GetSelection"), {0}, QStringLiteral("ii"));
        if (const auto *error = std::get_if<AccessError>(&range))
            return *error;
        const int start = std::get<QVariantList>(range).at(0).toInt();
        const int end = std::get<QVariantList>(range).at(1).toInt();
        return std::pair{std::min(start, end), std::max(start, end)};
    }
    const auto caret = intProperty(asker, node, QStringLiteral("CaretOffset"));
    if (const auto *error = std::get_if<AccessError>(&caret))
        return *error;
    return std::pair{std::get<int>(caret), std::get<int>(caret)};
}

Access<QString> textBetween(const Asker &asker, const Node &node, int start, int end)
{
    const auto text = asker.ask(node, textInterface, QStringLiteral("GetText"), {start, end}, QStringLiteral("s"));
    if (const auto *error = std::get_if<AccessError>(&text))
        return *error;
    return std::get<QVariantList>(text).at(0).toString();
}

bool isQtApplication(const Asker &asker, const Node &node)
{
    const auto toolkit = asker.property({node.service, rootPath}, applicationInterface, QStringLiteral("ToolkitName"));
    const auto *name = std::get_if<QVariant>(&toolkit);
    return name && name->toString().startsWith(QLatin1String("Qt"));
}

/// Whether a call that answers a boolean said yes.
Access<bool> accepted(const Access<QVariantList> &answer)
{
    if (const auto *error = std::get_if<AccessError>(&answer))
        return *error;
    return std::get<QVariantList>(answer).at(0).toBool();
}

} // namespace

Access<ElementRef> AtspiAccessibility::focusedElement(qint64 pid, int timeoutMs)
{
    // The main thread (the focus taken as a trigger fires) waits no longer than asked: the whole interface
    // waits with it.
    const bool mainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const QDeadlineTimer deadline(timeoutMs + (mainThread ? 0 : graceMs));
    const auto address = accessibilityBusAddress(callTimeout(deadline, timeoutMs));
    if (!address)
        return AccessError::apiDisabled;
    auto link = std::make_shared<BusLink>(*address);
    if (!link->bus().isConnected())
        return AccessError::apiDisabled;
    const Asker asker(link->bus(), timeoutMs, deadline);
    const auto windows = windowsOfProcess(asker, pid);
    if (const auto *error = std::get_if<AccessError>(&windows))
        return *error;
    const auto focused = focusedIn(asker, std::get<std::vector<Node>>(windows));
    if (const auto *error = std::get_if<AccessError>(&focused))
        return *error;
    const Node &node = std::get<Node>(focused);
    const auto interfaces = interfacesOf(asker, node);
    if (const auto *error = std::get_if<AccessError>(&interfaces))
        return *error;
    return std::make_shared<BusElement>(std::move(link), node, std::get<QStringList>(interfaces), timeoutMs);
}

Access<QString> AtspiAccessibility::selectedText(const ElementRef &element)
{
    return withText<QString>(element, [](const Asker &asker, const Node &node) -> Access<QString> {
        const auto selection = selectionOf(asker, node);
        if (const auto *error = std::get_if<AccessError>(&selection))
            return *error;
        const auto [start, end] = std::get<std::pair<int, int>>(selection);
        return start == end ? Access<QString>(QString()) : textBetween(asker, node, start, end);
    });
}

Access<TextRange> AtspiAccessibility::selectedRange(const ElementRef &element)
{
    return withText<TextRange>(element, [](const Asker &asker, const Node &node) -> Access<TextRange> {
        const auto selection = selectionOf(asker, node);
        if (const auto *error = std::get_if<AccessError>(&selection))
            return *error;
        const auto [start, end] = std::get<std::pair<int, int>>(selection);
        return TextRange{start, end - start};
    });
}

Access<QString> AtspiAccessibility::stringForRange(const ElementRef &element, TextRange range)
{
    return withText<QString>(element, [range](const Asker &asker, const Node &node) {
        return textBetween(asker, node, range.location, range.location + range.length);
    });
}

Access<int> AtspiAccessibility::characterCount(const ElementRef &element)
{
    return withText<int>(element, [](const Asker &asker, const Node &node) {
        return intProperty(asker, node, QStringLiteral("CharacterCount"));
    });
}

std::optional<AccessError> AtspiAccessibility::setSelectedText(const ElementRef &element, const QString &newText)
{
    const auto done = withText<bool>(element, [&element, &newText](const Asker &asker, const Node &node) -> Access<bool> {
        const auto selection = selectionOf(asker, node);
        if (const auto *error = std::get_if<AccessError>(&selection))
            return *error;
        if (!static_cast<const BusElement &>(*element).interfaces.contains(editableTextInterface))
            return AccessError::attributeUnsupported;
        const auto [start, end] = std::get<std::pair<int, int>>(selection);
        // Everything the insert needs is looked up first: between the delete and the insert the field
        // shows neither the old text nor the new one.
        // GTK reads the length in bytes, Qt in UTF-16 units.
        const int length = isQtApplication(asker, node) ? int(newText.size()) : int(newText.toUtf8().size());
        if (end != start) {
            const auto deleted = accepted(asker.ask(node, editableTextInterface, QStringLiteral("DeleteText"),
                                                    {start, end}, QStringLiteral("b")));
            if (!std::holds_alternative<bool>(deleted) || !std::get<bool>(deleted))
                return deleted;
        }
        return accepted(asker.ask(node, editableTextInterface, QStringLiteral("InsertText"), {start, newText, length},
                                  QStringLiteral("b")));
    });
    if (const auto *error = std::get_if<AccessError>(&done))
        return *error;
    if (!std::get<bool>(done))
        return AccessError::attributeUnsupported; // a read-only field says no without an error
    return std::nullopt;
}

std::optional<AccessError> AtspiAccessibility::setManualAccessibility(qint64)
{
    if (accessibilityswitch::turnOn(600).type() == QDBusMessage::ErrorMessage)
        return AccessError::apiDisabled;
    return std::nullopt;
}

} // namespace platform
