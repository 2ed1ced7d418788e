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

    /// history.json in the configuration folder.
    static QString url();

    /// Adds an entry dated now at the front, keeps the newest `capacity`, and writes the file.
    /// The entry stays in memory even when the write fails; the failure is logged and returned.
    Status record(const QString &preset, const QString &original);

    /// Empties the history and deletes history.json. When the file cannot be deleted its texts are
    /// overwritten with an empty list; failure (logged) when neither works.
    Status clear();

    /// A copy of the list, newest first; the file is read only on the first use.
    QList<HistoryEntry> entries();

private:
    QList<HistoryEntry> &loadedLocked();
    Status persistLocked();

    QMutex m_lock;
    std::optional<QList<HistoryEntry>> m_cache;
};
