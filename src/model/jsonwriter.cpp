/*
 * Turns JSON values into indented text by recursion, and reads whole files with a result that
 * tells missing, unreadable and oversized ones apart. Code that is about to replace a file it
 * could not decode goes through keepBrokenCopy, directly or by keepIfUndecodable, which reads the
 * file again to decide. A failed Status from either means that the file must not be overwritten.
 * User messages carry only the file name, while most log lines carry the full path.
 */
#include "jsonwriter.h"

#include "language.h"
#include "platform/atomicfile.h"
#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>

#include <algorithm>

namespace json {
namespace {

void writeString(QByteArray &out, const QString &text, const WriteOptions &options)
{
    out += '"';
    // Works byte by byte on UTF-8. Bytes of a multi-byte character are all 0x80 or above, so none
    // can be mistaken for a quote, a backslash or a control character.
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '/': out += options.escapeSlashes ? "\\/" : "/"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += "\\u00" + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
}

// Written through the double branch, 9007199254740993 would lose its last digit, since a double
// holds integers exactly only up to 2^53. Real doubles get the shortest digits that read back to
// the same value.
void writeNumber(QByteArray &out, const QJsonValue &value)
{
    // QJsonValue keeps a 64-bit integer exactly; its variant tells an integer from a double.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        out += QByteArray::number(variant.toLongLong());
    else
        out += QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

// Leading keys that the object lacks are skipped. With the leading keys preset, original, date a
// history entry is written in that order, where plain sorting would put date first.
QStringList orderedKeys(const QJsonObject &object, const WriteOptions &options)
{
    QStringList keys;
    for (const QString &key : options.leadingKeys)
        if (object.contains(key))
            keys.append(key);
    QStringList rest = object.keys();
    // Without this removal a leading key would be written twice.
    rest.removeIf([&](const QString &key) { return options.leadingKeys.contains(key); });
    std::sort(rest.begin(), rest.end());
    return keys + rest;
}

void writeValue(QByteArray &out, const QJsonValue &value, const WriteOptions &options, int depth)
{
    // At depth 0 the members are indented by 2 spaces and the closing bracket by none; at depth 1
    // it is 4 and 2.
    const QByteArray indent((depth + 1) * 2, ' ');
    const QByteArray closingIndent(depth * 2, ' ');
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out += "null"; break;
    case QJsonValue::Bool: out += value.toBool() ? "true" : "false"; break;
    case QJsonValue::Double: writeNumber(out, value); break;
    case QJsonValue::String: writeString(out, value.toString(), options); break;
    case QJsonValue::Array: {
        const QJsonArray array = value.toArray();
        // An empty array stays on one line, so pretty() turns it into "[]" and a line break, the
        // same three bytes HistoryStore::clear writes itself.
        if (array.isEmpty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        for (qsizetype i = 0; i < array.size(); ++i) {
            out += indent;
            writeValue(out, array.at(i), options, depth + 1);
            // The comma goes after each element but the last, as JSON allows no trailing comma.
            out += i + 1 < array.size() ? ",\n" : "\n";
        }
        out += closingIndent + ']';
        break;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        if (object.isEmpty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        const QStringList keys = orderedKeys(object, options);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            out += indent;
            writeString(out, keys.at(i), options);
            out += " : ";
            writeValue(out, object.value(keys.at(i)), options, depth + 1);
            out += i + 1 < keys.size() ? ",\n" : "\n";
        }
        out += closingIndent + '}';
        break;
    }
    }
}

} // namespace

QByteArray pretty(const QJsonValue &value, const WriteOptions &options)
{
    QByteArray out;
    writeValue(out, value, options, 0);
    out += '\n';
    return out;
}

Status keepBrokenCopy(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    QString copy;
    // The results that return success are those where overwriting loses nothing: no file, a copy
    // from before, or a copy made now.
    switch (platform::keepCopy(path, &copy)) {
    case platform::CopyResult::nothingThere:
    case platform::CopyResult::alreadyKept:
        return {};
    case platform::CopyResult::kept:
        platform::log(QStringLiteral("%1 hỏng, đã chép sang %2 trước khi ghi đè").arg(path, copy));
        return {};
    case platform::CopyResult::unreadable:
        platform::log(QStringLiteral("%1 hỏng và không đọc được để chép lại — không ghi đè").arg(path));
        return Status::failure(Language::pick(
            QStringLiteral("%1 could not be read, so it was left as it is and nothing was saved.").arg(name),
            QStringLiteral("Không đọc được %1 nên file được giữ nguyên và chưa lưu gì.").arg(name)));
    // Leaves the switch for the shared failure below, whose log line names the intended copy as
    // well.
    case platform::CopyResult::failed:
        break;
    }
    platform::log(QStringLiteral("%1 hỏng và không chép được sang %2 — không ghi đè").arg(path, copy));
    return Status::failure(Language::pick(
        QStringLiteral("%1 could not be backed up, so it was left as it is and nothing was saved.").arg(name),
        QStringLiteral("Không sao lưu được %1 nên file được giữ nguyên và chưa lưu gì.").arg(name)));
}

Document readDocument(const QString &path, qint64 limit)
{
    const QFileInfo info(path);
    // exists() follows links, so a dangling link looks missing. Asking isSymLink() too makes it
    // end as unreadable below instead, and it is not taken for a free path.
    if (!info.exists() && !info.isSymLink())
        return {};
    // Only a regular file: a folder cannot be read and opening a pipe would wait for a writer.
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return {Document::State::unreadable, {}};
    // Checked before reading so that an oversized file is not pulled into memory.
    if (file.size() > limit)
        return {Document::State::tooLarge, {}};
    QByteArray bytes = file.readAll();
    // readAll() returns what it got before an error; without this check a cut-off document would
    // pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        return {Document::State::unreadable, {}};
    if (bytes.size() > limit) // it grew meanwhile
        return {Document::State::tooLarge, {}};
    return {Document::State::read, std::move(bytes)};
}

QString notLoadedMessage(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return Language::pick(QStringLiteral("%1 could not be read and is kept as it was.").arg(name),
                          QStringLiteral("Không đọc được %1, file được giữ nguyên.").arg(name));
}

QString reportNotLoaded(const QString &path, const QString &detail)
{
    const QString message = notLoadedMessage(path);
    platform::log(message + QStringLiteral(" (") + (detail.isEmpty() ? path : detail) + QLatin1Char(')'));
    return message;
}

Status keepIfUndecodable(const QString &path, const std::function<bool(const QByteArray &)> &decodes, qint64 limit)
{
    const Document document = readDocument(path, limit);
    // `decodes` runs only on bytes that were fully read. Unreadable and oversized files skip it
    // and go to keepBrokenCopy.
    if (document.state == Document::State::missing
        || (document.state == Document::State::read && decodes(document.bytes)))
        return {};
    return keepBrokenCopy(path);
}

} // namespace json
