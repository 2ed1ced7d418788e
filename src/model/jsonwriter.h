#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>

/// Reading and writing the configuration documents, one format for all of them.
namespace json {

struct WriteOptions {
    /// Writes "/" as "\/" (bindings.json); the other documents keep plain slashes.
    bool escapeSlashes = false;
    /// Object members with these names come first, in this order; every other member follows sorted.
    QStringList leadingKeys;
};

/// Pretty-printed UTF-8 JSON: two-space indent, one member or element per line, `"key" : value`, members
/// sorted by key (see WriteOptions::leadingKeys), non-ASCII written as is, a line break at the end.
/// Integers stay integers. Any thread.
QByteArray pretty(const QJsonValue &value, const WriteOptions &options = {});

/// What reading a configuration document found.
struct Document {
    enum class State { missing, unreadable, tooLarge, read };
    State state = State::missing;
    /// The whole file when `state` is `read`.
    QByteArray bytes;
};

/// Reads the document at `path` unless it is larger than `limit` bytes; a file that large is treated as
/// broken without being read. Any thread.
Document readDocument(const QString &path, qint64 limit);

/// The user's message that the document at `path` was there but not loaded and is kept as it was.
QString notLoadedMessage(const QString &path);

/// Tells, in the log and as the returned user message, that the document at `path` was there but not
/// loaded (it could not be read, was too large or could not be decoded) and is kept as it was. The log
/// line adds `detail`, or the path when there is none. Any thread.
QString reportNotLoaded(const QString &path, const QString &detail = {});

/// Keeps a copy of the file at `path`, which its reader could not decode, before a save replaces it:
/// copies it to "<path>.broken" (or "<path>.broken.2", ".3"… when that name holds other bytes; an existing
/// copy is never overwritten) and logs where. Success when no file is there or the copy exists;
/// failure, with nothing to be overwritten, when the copy cannot be made. Any thread.
Status keepBrokenCopy(const QString &path);

/// Before a save replaces the file at `path`: when a file is there that cannot be read or that `decodes`
/// refuses, keeps it with keepBrokenCopy. Success when nothing needed keeping or the copy exists. Any thread.
/// A file over `limit` bytes counts as undecodable without being read.
Status keepIfUndecodable(const QString &path, const std::function<bool(const QByteArray &)> &decodes,
                         qint64 limit = std::numeric_limits<qint64>::max());

} // namespace json
