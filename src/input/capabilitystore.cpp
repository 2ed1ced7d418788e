/*
 * Remembers, per application id, which method last worked for reading and for writing text, as a
 * map in memory that is mirrored to a JSON file. The map is filled by loaded() on first need, and
 * changes go through persist(), which also decides from m_fileState whether the file on disk may
 * be replaced. The public calls take m_lock and the private helpers expect it to be held; the
 * mutex is not recursive, so a helper that called a public method would deadlock.
 */
#include "capabilitystore.h"

#include "model/jsonwriter.h"
#include "model/language.h"
#include "platform/atomicfile.h"
#include "platform/configfolder.h"
#include "platform/log.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace input {
namespace {

const QString readKey = QStringLiteral("read");
const QString writeKey = QStringLiteral("write");

// The match is exact, and a value that is not a string matches neither word. The words must stay
// the same as those name() writes, or a saved file would not decode at the next start.
std::optional<AppCapability> capabilityFrom(const QJsonValue &value)
{
    if (value == QLatin1String("accessibility"))
        return AppCapability::accessibility;
    if (value == QLatin1String("clipboard"))
        return AppCapability::clipboard;
    return std::nullopt;
}

QString name(AppCapability capability)
{
    return capability == AppCapability::accessibility ? QStringLiteral("accessibility") : QStringLiteral("clipboard");
}

// The current form: {"id": {"read": "...", "write": "..."}}, either member optional.
std::optional<AppCapabilities> decodeEntry(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    AppCapabilities entry;
    const QJsonObject object = value.toObject();
    // Pairing each key with a pointer to its half lets one loop fill both. {"read": "clipboard"}
    // gives a read half and an absent write half, and {} gives an entry with both absent.
    for (auto [key, half] : {std::pair{readKey, &entry.read}, std::pair{writeKey, &entry.write}}) {
        // A null half is as good as absent: it must not cost everything else that was learned.
        if (!object.contains(key) || object.value(key).isNull())
            continue;
        *half = capabilityFrom(object.value(key));
        // A half that is present but not a known word rejects the entry, and through decode() the
        // whole form, rather than being dropped silently.
        if (!*half)
            return std::nullopt;
    }
    return entry;
}

// The older form: {"id": "accessibility"}, which only ever recorded reads.
std::optional<AppCapabilities> decodeOlderEntry(const QJsonValue &value)
{
    const auto read = capabilityFrom(value);
    if (!read)
        return std::nullopt;
    return AppCapabilities{read, std::nullopt};
}

} // namespace

CapabilityStore::CapabilityStore(QString path) : m_path(std::move(path)) {}

QString CapabilityStore::defaultPath()
{
    return platform::configFile(QStringLiteral("app-capabilities.json"));
}

std::optional<AppCapabilities> CapabilityStore::get(const std::optional<QString> &bundleID)
{
    if (!bundleID)
        return std::nullopt;
    QMutexLocker lock(&m_lock);
    // The reference points into m_cache, so it may be used only while the lock is held; the caller
    // gets a copy of the entry.
    const Map &map = loaded();
    const auto it = map.find(*bundleID);
    if (it == map.end())
        return std::nullopt;
    return it->second;
}

void CapabilityStore::recordRead(AppCapability method, const std::optional<QString> &bundleID)
{
    if (bundleID)
        record(*bundleID, method, std::nullopt);
}

void CapabilityStore::recordWrite(AppCapability method, const std::optional<QString> &bundleID)
{
    if (bundleID)
        record(*bundleID, std::nullopt, method);
}

void CapabilityStore::record(const QString &bundleID, const std::optional<AppCapability> &read,
                             const std::optional<AppCapability> &write)
{
    QMutexLocker lock(&m_lock);
    Map &map = loaded();
    const auto it = map.find(bundleID);
    const AppCapabilities old = it == map.end() ? AppCapabilities{} : it->second;
    // The half that was not passed keeps its old value: {read: clipboard} with a recorded write of
    // accessibility becomes {read: clipboard, write: accessibility}.
    const AppCapabilities updated{read ? read : old.read, write ? write : old.write};
    // Successful reads and writes record the same method again and again; this keeps them from
    // rewriting the file each time.
    if (it != map.end() && updated == old)
        return;
    map[bundleID] = updated;
    persist(map);
}

void CapabilityStore::forgetAll()
{
    QMutexLocker lock(&m_lock);
    // An empty map is still a value, so loaded() takes the store as loaded and does not bring the
    // old entries back from disk.
    m_cache = Map();
    persist(*m_cache);
}

int CapabilityStore::learnedCount()
{
    QMutexLocker lock(&m_lock);
    return int(loaded().size());
}

QString CapabilityStore::notLoaded()
{
    QMutexLocker lock(&m_lock);
    // Called for its effect: a failed load is what fills m_notLoaded.
    loaded();
    return m_notLoaded;
}

CapabilityStore::Map &CapabilityStore::loaded()
{
    // A set m_cache means the load was tried, even if it failed, so the file is read at most once
    // per store.
    if (m_cache)
        return *m_cache;
    const json::Document document = json::readDocument(m_path, maxFileSize);
    std::optional<Map> decoded;
    if (document.state == json::Document::State::read)
        decoded = decode(document.bytes);
    // A missing file is the normal first start: the map begins empty, there is no message, and the
    // state stays usable so that persist() may create the file.
    if (!decoded && document.state != json::Document::State::missing) {
        m_fileState = document.state == json::Document::State::unreadable ? FileState::unreadable : FileState::broken;
        // One that could not be decoded does not stay: the next change keeps it aside and starts anew.
        if (m_fileState == FileState::unreadable) {
            m_notLoaded = json::reportNotLoaded(m_path);
        } else {
            const QString name = QFileInfo(m_path).fileName();
            // One arg() call fills both places in the text, because it replaces every occurrence
            // of %1.
            m_notLoaded = Language::pick(
                QStringLiteral("%1 could not be read. The next application learned starts it anew and keeps this "
                               "file as %1.broken."),
                QStringLiteral("Không đọc được %1. Lần học app tới sẽ bắt đầu file mới và giữ file này ở %1.broken."))
                              .arg(name);
            platform::log(m_notLoaded + QStringLiteral(" (") + m_path + QLatin1Char(')'));
        }
    }
    m_cache = decoded.value_or(Map());
    return *m_cache;
}

std::optional<CapabilityStore::Map> CapabilityStore::decode(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // The whole file must fit one form. With {"a": "clipboard", "b": {"read": "clipboard"}} the
    // first pass fails at a and the second at b, so the result is absent and the file counts as
    // broken.
    for (auto decodeOne : {decodeEntry, decodeOlderEntry}) {
        Map map;
        bool complete = true;
        for (auto it = object.begin(); it != object.end() && complete; ++it) {
            if (it.value().isNull())
                continue; // nothing learned for that application
            const auto entry = decodeOne(it.value());
            complete = entry.has_value();
            if (complete)
                map[it.key()] = *entry;
        }
        if (complete)
            return map;
    }
    return std::nullopt;
}

void CapabilityStore::persist(const Map &map)
{
    // What was learned stays in memory for the rest of the run when the file cannot be written; a file
    // that could not be loaded is never replaced without a copy.
    if (m_fileState == FileState::unreadable || (m_fileState == FileState::broken && !json::keepBrokenCopy(m_path)))
        return;
    // Reset once the copy is kept, so that later changes do not copy again a file that by then
    // holds our own data.
    m_fileState = FileState::usable;
    QJsonObject object;
    for (const auto &[bundleID, entry] : map) {
        QJsonObject halves;
        if (entry.read)
            halves.insert(readKey, name(*entry.read));
        if (entry.write)
            halves.insert(writeKey, name(*entry.write));
        // An entry with no halves is written as {} and decodes to the same entry, so the count
        // survives a restart.
        object.insert(bundleID, halves);
    }
    // The configuration folder is owner-only; a file elsewhere (tests) just gets its folder made.
    if (QFileInfo(m_path).absolutePath() == QFileInfo(platform::configFolder()).absoluteFilePath())
        platform::ensureConfigFolder();
    platform::writeFileAtomically(m_path, json::pretty(object), platform::ownerWriteAllRead);
}

} // namespace input
