#pragma once

#include "platform/result.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

#include <optional>

/// One replacement in place: the text that was there before the preset's result.
struct HistoryEntry {
    /// Display name of the preset that replaced the text.
    QString preset;
    QString original;
    /// When it was recorded, in whole seconds.
    QDateTime date;

    bool operator==(const HistoryEntry &other) const = default;
};

/// The most recent replacements, newest first, in memory and in history.json (owner-only, since it holds
/// the user's own texts). The application owns one. Any thread: one lock covers each whole operation,
/// file reads and writes included.
class HistoryStore {
public:
    static constexpr int capacity = 20;
    /// A larger history.json is not loaded; the oldest entries give way so that a write stays below it.
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

    /// history.json in the configuration folder.
    static QString url();

    /// Adds an entry dated now at the front, keeps the newest `capacity`, and writes the file.
    /// The entry stays in memory even when the write fails; the failure is logged and returned. A file that
    /// could not be decoded is first kept as "history.json.broken"; one that could not be read is never
    /// replaced.
    Status record(const QString &preset, const QString &original);

    /// Empties the history and deletes history.json (an undecodable one is kept as "history.json.broken"
    /// first). When the file cannot be deleted its texts are overwritten with an empty list; failure
    /// (logged) when neither works.
    Status clear();

    /// A copy of the list, newest first; the file is read only on the first use.
    QList<HistoryEntry> entries();

    /// The user's message when the first load found history.json there but unusable: one that could not be
    /// read is kept as it was, one that could not be decoded gives way to the next record; empty otherwise.
    /// Loads the file when it has not been yet.
    QString notLoaded();

private:
    QList<HistoryEntry> &loadedLocked();
    Status persistLocked();

    /// What the first load found on disk, until the file is next written or deleted.
    enum class FileState { usable, broken, unreadable };

    QMutex m_lock;
    std::optional<QList<HistoryEntry>> m_cache;
    FileState m_fileState = FileState::usable;
    QString m_notLoaded;
};
