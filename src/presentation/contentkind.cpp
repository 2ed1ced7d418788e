/*
 * Guesses which format a text is in, from cheap checks to costly ones. The first character decides
 * whether JSON or markup parsers are tried; the rest is judged line by line against key patterns,
 * TOML before YAML. Whatever fits nothing is plain text.
 */
#include "presentation/contentkind.h"

#include "model/graphemes.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace presentation {
namespace {

// Larger texts are not worth classifying: they show as plain text without any parsing.
constexpr qsizetype maxExaminedBytes = 512 * 1024;
constexpr int htmlPrefixLength = 256;

const QSet<QString> &htmlTags()
{
    static const QSet<QString> tags = {
        "html", "head", "body", "div", "span", "p", "a", "ul", "ol", "li", "dl", "dt", "dd",
        "table", "thead", "tbody", "tfoot", "tr", "td", "th", "h1", "h2", "h3", "h4", "h5", "h6",
        "br", "hr", "img", "strong", "em", "b", "i", "u", "s", "small", "sup", "sub", "code", "pre",
        "blockquote", "section", "article", "header", "footer", "nav", "main", "aside", "figure",
        "form", "label", "input", "button", "select", "textarea", "style", "meta", "link", "title",
        "font", "center"};
    return tags;
}

const QRegularExpression tomlKey(QStringLiteral(R"(^["']?[A-Za-z0-9_.\-]+["']?\s*=\s*\S)"));
// Lines that fit TOML without being keys: table headers, array items ending in a comma, and
// closing brackets.
const QRegularExpression tomlOther(QStringLiteral(R"(^\[\[?[^\[\]]+\]\]?$|,$|^[\]}])"));
const QRegularExpression yamlKey(QStringLiteral(R"(^(- )?["']?[A-Za-z0-9_.\-]+["']?:(\s|$))"));
const QRegularExpression yamlOther(QStringLiteral(R"(^(- |-$|---|\.\.\.))"));

bool isHTML(const QString &text)
{
    const QString head = Graphemes::first(text, htmlPrefixLength).toLower();
    if (head.startsWith(QLatin1String("<!doctype html")) || head.startsWith(QLatin1String("<html")))
        return true;
    // Skips the "<" and reads the tag name: "<div class" stops at 4 and yields "div". "<?xml" and
    // "<!--" yield an empty name, which is not in the set.
    qsizetype end = 1;
    while (end < head.size() && head.at(end).isLetterOrNumber())
        ++end;
    return htmlTags().contains(head.mid(1, end - 1));
}

bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QStringView trimSpacesAndTabs(QStringView line)
{
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!line.isEmpty() && blank(line.front()))
        line = line.mid(1);
    while (!line.isEmpty() && blank(line.back()))
        line.chop(1);
    return line;
}

// Most non-comment lines must look like the format, with at least two key lines.
bool looksLike(const QString &text, const QRegularExpression &key, const QRegularExpression &other)
{
    int counted = 0;
    int matched = 0;
    int keys = 0;
    qsizetype start = 0;
    // Runs one step past the end so that a last line without a newline is counted too. A CR LF
    // pair only adds an empty line, which is skipped.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isNewline(text.at(i)))
            continue;
        const QStringView line = trimSpacesAndTabs(QStringView(text).mid(start, i - start));
        start = i + 1;
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        ++counted;
        if (key.match(line).hasMatch()) {
            ++keys;
            ++matched;
        } else if (other.match(line).hasMatch()) {
            ++matched;
        }
    }
    // With 5 counted lines, 4 must match; 3 are too few. The two keys keep a plain dashed list
    // from passing as YAML.
    return keys >= 2 && 0.8 * counted <= double(matched);
}

bool isWellFormedXML(const QString &text)
{
    // QXmlStreamReader never fetches external entities.
    QXmlStreamReader reader(text);
    // The reader also counts as at its end after an error, so malformed input stops the loop.
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

} // namespace

ContentKind detectContentKind(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return ContentKind::plain;
    const QByteArray utf8 = trimmed.toUtf8();
    // Measured in UTF-8 bytes, not characters; a text of exactly 512 KiB is still examined.
    if (utf8.size() > maxExaminedBytes)
        return ContentKind::plain;

    const QChar first = trimmed.front();
    // A failed parse falls through on purpose: "[section]" also opens like JSON but may be TOML.
    if (first == u'{' || first == u'[') {
        QJsonParseError error;
        QJsonDocument::fromJson(utf8, &error);
        if (error.error == QJsonParseError::NoError)
            return ContentKind::json;
    }
    if (first == u'<') {
        // HTML goes first because it need not be well-formed XML. Text starting with "<" is
        // settled here and never reaches the line checks.
        if (isHTML(trimmed))
            return ContentKind::html;
        return isWellFormedXML(trimmed) ? ContentKind::xml : ContentKind::plain;
    }
    if (looksLike(trimmed, tomlKey, tomlOther))
        return ContentKind::toml;
    if (looksLike(trimmed, yamlKey, yamlOther))
        return ContentKind::yaml;
    return ContentKind::plain;
}

QString contentKindName(ContentKind kind)
{
    switch (kind) {
    case ContentKind::json: return QStringLiteral("json");
    case ContentKind::yaml: return QStringLiteral("yaml");
    case ContentKind::xml: return QStringLiteral("xml");
    case ContentKind::toml: return QStringLiteral("toml");
    case ContentKind::html: return QStringLiteral("html");
    case ContentKind::plain: return QStringLiteral("plain");
    }
    // Reached only by a value outside the enum, which gets an empty name.
    return {};
}

} // namespace presentation
