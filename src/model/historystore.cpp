/*
 * Keeps a short list of replaced texts in memory and mirrors it to a JSON file. The operations on
 * the list take the lock and go through loadedLocked, which reads the file once and notes in
 * m_fileState whether it may be overwritten. Recording then changes the cached list and hands it
 * to persistLocked, which consults that state before it writes. Decoding is all or nothing, so a
 * damaged file is set aside whole instead of being trimmed to its readable entries.
 */
#include "historystore.h"

#include "jsonwriter.h"
#include "language.h"
#include "platform/atomicfile.h"
#include "platform/configfolder.h"
#include "platform/log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

const QString presetKey = QStringLiteral("preset");
const QString originalKey = QStringLiteral("original");
const QString dateKey = QStringLiteral("date");

/// RFC 3339 date-time with whole seconds: "2024-05-01T08:30:00Z" or with an offset "+07:00".
std::optional<QDateTime> parseDate(const QString &text)
{
    // Seconds and a zone are both required: "2024-05-01T08:30Z" and a time with a fraction are
    // refused. The pattern still lets month 13 through, which the isValid() check below catches.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    // "08:30:00+07:00" becomes 01:30:00 UTC, so loaded dates compare directly with the UTC dates
    // that record() creates.
    return date.toUTC();
}

QString formatDate(const QDateTime &date)
{
    // The quoted Z is a literal character, true only because the date is converted to UTC first.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

/// The whole list, or nothing when any part of it is not a valid entry.
std::optional<QList<HistoryEntry>> decodeEntries(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<HistoryEntry> entries;
    for (const QJsonValue element : document.array()) {
        // toObject() on something that is not an object gives an empty one, so the lookups below
        // are harmless until the check refuses the element.
        const QJsonObject object = element.toObject();
        const QJsonValue preset = object.value(presetKey);
        const QJsonValue original = object.value(originalKey);
        const auto date = parseDate(object.value(dateKey).toString());
        // A missing key reads as undefined, which isString() refuses just as it does a number.
        if (!element.isObject() || !preset.isString() || !original.isString() || !date)
            return std::nullopt;
        entries.append({preset.toString(), original.toString(), *date});
    }
    return entries;
}

QByteArray encodeEntries(const QList<HistoryEntry> &entries)
{
    QJsonArray array;
    for (const HistoryEntry &entry : entries)
        array.append(QJsonObject{{presetKey, entry.preset},
                                 {originalKey, entry.original},
                                 {dateKey, formatDate(entry.date)}});
    return json::pretty(array, {.escapeSlashes = false, .leadingKeys = {presetKey, originalKey, dateKey}});
}

} // namespace

QString HistoryStore::url()
{
    return platform::configFile(QStringLiteral("history.json"));
}

Status HistoryStore::record(const QString &preset, const QString &original)
{
    QMutexLocker locker(&m_lock);
    QList<HistoryEntry> &entries = loadedLocked();
    // Milliseconds are dropped here because the file stores whole seconds; an entry in memory thus
    // equals the same entry read back later.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    entries.prepend({preset, original, now});
    // With 20 entries already there, the prepend makes 21 and the resize cuts the last one, which
    // is the oldest.
    if (entries.size() > capacity)
        entries.resize(capacity);
    return persistLocked();
}

Status HistoryStore::clear()
{
    QMutexLocker locker(&m_lock);
    const QString path = url();
    // Called for its effect on m_fileState: without it, a clear as the first operation would take
    // a broken file for a usable one and delete it with no copy.
    loadedLocked();
    // A file that could not be loaded holds texts the user has not seen in the history: keep them aside.
    if (m_fileState == FileState::broken) {
        // Returning here leaves both the cached list and the file as they were.
        if (const Status kept = json::keepBrokenCopy(path); !kept)
            return kept;
    }
    // An empty list, not an empty optional, which would make the next call read the file again.
    m_cache = QList<HistoryEntry>();
    m_fileState = FileState::usable;
    QFile file(path);
    if (!file.exists() || file.remove())
        return {};
    // The file holds the user's texts: when it cannot go, at least its contents must.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write("[]\n") == 3 && file.flush()) {
        platform::log(QStringLiteral("không xoá được %1, đã xoá sạch nội dung").arg(path));
        return {};
    }
    platform::log(QStringLiteral("không xoá được %1 — lịch sử cũ vẫn còn trên đĩa").arg(path));
    return Status::failure(Language::pick(
        QStringLiteral("history.json could not be deleted; its texts are still on disk."),
        QStringLiteral("Không xoá được history.json; các đoạn text cũ vẫn còn trên đĩa.")));
}

QList<HistoryEntry> HistoryStore::entries()
{
    QMutexLocker locker(&m_lock);
    return loadedLocked();
}

QString HistoryStore::notLoaded()
{
    QMutexLocker locker(&m_lock);
    loadedLocked();
    return m_notLoaded;
}

QList<HistoryEntry> &HistoryStore::loadedLocked()
{
    // The returned reference points into m_cache, so it may be used only while the caller holds
    // m_lock.
    if (m_cache)
        return *m_cache;
    const json::Document document = json::readDocument(url(), maxFileSize);
    std::optional<QList<HistoryEntry>> decoded;
    // For a file that is too large `decoded` stays empty, which is why that state can share the
    // last case below and end as broken.
    if (document.state == json::Document::State::read)
        decoded = decodeEntries(document.bytes);
    switch (document.state) {
    case json::Document::State::missing: m_fileState = FileState::usable; break;
    case json::Document::State::unreadable: m_fileState = FileState::unreadable; break;
    case json::Document::State::tooLarge:
    case json::Document::State::read: m_fileState = decoded ? FileState::usable : FileState::broken; break;
    }
    // Not logged here: a write that this state refuses or that keeps the file aside says so itself. A file
    // that could not be decoded does not stay: the next record or clear keeps it aside and starts anew.
    if (m_fileState == FileState::unreadable)
        m_notLoaded = json::notLoadedMessage(url());
    if (m_fileState == FileState::broken)
        m_notLoaded = Language::pick(
            QStringLiteral("history.json could not be read. The next replacement starts a new history and keeps "
                           "this file as history.json.broken."),
            QStringLiteral("Không đọc được history.json. Lần thay thế tới sẽ bắt đầu lịch sử mới và giữ file này "
                           "ở history.json.broken."));
    // An unusable file also caches an empty list, so the load is not repeated and m_notLoaded
    // keeps the first outcome.
    m_cache = decoded.value_or(QList<HistoryEntry>());
    return *m_cache;
}

Status HistoryStore::persistLocked()
{
    const QString path = url();
    const auto notSaved = [&path](const QString &english, const QString &vietnamese) {
        platform::log(QStringLiteral("không ghi được %1 (%2)").arg(path, vietnamese));
        return Status::failure(Language::pick(english, vietnamese));
    };
    if (m_fileState == FileState::unreadable)
        return notSaved(
            QStringLiteral("history.json could not be read and is kept as it was; the original was not saved to history."),
            QStringLiteral("Không đọc được history.json nên file được giữ nguyên; bản gốc chưa được lưu vào lịch sử."));
    if (m_fileState == FileState::broken) {
        if (const Status kept = json::keepBrokenCopy(path); !kept)
            return kept;
        // Set as soon as the copy exists: if the write below fails, the next record does not copy
        // the file again.
        m_fileState = FileState::usable;
    }
    // The file must stay loadable: the oldest entries give way to a new one that would make it too large.
    QByteArray bytes = encodeEntries(*m_cache);
    // Three entries of about 6 MB encode to 18 MB, over the 16 MB limit, so the oldest goes and 12
    // MB is written. The loop stops at one entry, so the newest is not dropped; if it is too large
    // alone, the check below refuses the write.
    while (bytes.size() > maxFileSize && m_cache->size() > 1) {
        m_cache->removeLast();
        bytes = encodeEntries(*m_cache);
    }
    if (bytes.size() > maxFileSize)
        return notSaved(QStringLiteral("The original is too large for history.json and was not saved to history."),
                        QStringLiteral("Bản gốc quá lớn so với history.json nên chưa được lưu vào lịch sử."));
    if (!platform::ensureConfigFolder() || !platform::writeFileAtomically(path, bytes, platform::ownerOnly))
        return notSaved(QStringLiteral("history.json could not be written; the original was not saved to history."),
                        QStringLiteral("Không ghi được history.json; bản gốc chưa được lưu vào lịch sử."));
    return {};
}
