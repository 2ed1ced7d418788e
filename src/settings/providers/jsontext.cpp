/*
 * Turns a provider's extra body and headers into editable text and reads such text back. The body
 * goes through a JSON document, and failures come back as a message for the user; headers go line
 * by line through headerLines(). Both headers() and hasUnsafeHeader() use that one reader, so what
 * is checked is what would be stored.
 */
#include "jsontext.h"

#include "model/jsonwriter.h"
#include "model/language.h"
#include "providers/providerhttp.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace JSONText {

namespace {

// Strips only spaces and tabs. QString::trimmed() would also drop a stray carriage return or
// vertical tab at the ends, and hasUnsafeHeader() would then not see it.
QString trimmedOfBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

QString string(const std::optional<Body> &body)
{
    if (!body || body->empty())
        return {};
    QByteArray text = json::pretty(JSONValue::object(*body).raw());
    // One closing line feed is dropped so the editor does not end in an empty line.
    if (text.endsWith('\n'))
        text.chop(1);
    return QString::fromUtf8(text);
}

Result<std::optional<Body>> parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Success without a body, so clearing the text is not an error.
    if (trimmed.isEmpty())
        return std::optional<Body>();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        return Result<std::optional<Body>>::failure(
            Language::pick(QStringLiteral("Not valid JSON: %1 (at character %2)."),
                           QStringLiteral("JSON không hợp lệ: %1 (ở ký tự %2)."))
                .arg(error.errorString())
                .arg(error.offset + 1));
    }
    if (!document.isObject()) {
        return Result<std::optional<Body>>::failure(
            Language::pick(QStringLiteral("Must be a JSON object in braces { … }, not a list or a single value."),
                           QStringLiteral("Phải là một đối tượng JSON trong ngoặc { … }, không phải danh sách hay một giá trị đơn.")));
    }
    const Result<JSONValue> value = JSONValue::fromJson(document.object());
    if (!value)
        return Result<std::optional<Body>>::failure(value.error());
    return std::optional<Body>(value.value().objectValue());
}

QString string(const std::optional<Headers> &headers)
{
    if (!headers || headers->empty())
        return {};
    QStringList lines;
    for (const auto &[name, value] : *headers) // std::map keeps names in ascending order
        lines.append(name + QStringLiteral(": ") + value);
    return lines.join(QLatin1Char('\n'));
}

namespace {

/// Each header line of `text` that names a header, as name and value, in order.
QList<std::pair<QString, QString>> headerLines(const QString &text)
{
    QList<std::pair<QString, QString>> lines;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.endsWith(QLatin1Char('\r'))) // text pasted with Windows line ends
            line.chop(1);
        // Only the first colon splits: "X-Time: 10:30" gives the name "X-Time" and the value
        // "10:30".
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const QString name = trimmedOfBlanks(line.left(colon));
        if (name.isEmpty())
            continue;
        // An empty value is kept: "X-A:" is a header with no text.
        lines.append({name, trimmedOfBlanks(line.mid(colon + 1))});
    }
    return lines;
}

} // namespace

std::optional<Headers> headers(const QString &text)
{
    Headers result;
    // Keys are compared with case, so "X-A" and "x-a" stay two entries.
    for (const auto &[name, value] : headerLines(text))
        result[name] = value;
    if (result.empty())
        return std::nullopt;
    return result;
}

bool hasUnsafeHeader(const QString &text)
{
    // Checks lines that a later duplicate would replace as well, since it looks at the list and
    // not the map.
    const auto lines = headerLines(text);
    return std::any_of(lines.begin(), lines.end(),
                       [](const auto &line) { return !ProviderHttp::isSafeHeader(line.first, line.second); });
}

} // namespace JSONText
