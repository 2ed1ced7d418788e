#pragma once

#include "platform/result.h"
#include "providers/jsonvalue.h"

#include <QString>

#include <map>
#include <optional>

/// A provider row's extra request body and extra headers as editable text, and back.
namespace JSONText {

using Body = std::map<QString, JSONValue>;
using Headers = std::map<QString, QString>;

/// The body as pretty-printed JSON, keys sorted at every level, "/" not escaped; empty text for an absent
/// or empty body.
QString string(const std::optional<Body> &body);

/// Reads body text. Blank text (white space only) is no body; "{}" is an empty one. Text that is not a
/// JSON object, including a JSON array or a single value, fails with a message for the user.
Result<std::optional<Body>> parse(const QString &text);

/// The headers as "Name: value" lines sorted by name, joined by line feeds; empty text when there are none.
QString string(const std::optional<Headers> &headers);

/// Reads "Name: value" lines. Lines without a colon or with an empty name are skipped, a later name
/// replaces an earlier one; absent when no header remains.
std::optional<Headers> headers(const QString &text);

/// Whether some header line that headers() would read has a control character in its name or value (a
/// line break inside a line, for one): such text is refused as a whole, never sent.
bool hasUnsafeHeader(const QString &text);

} // namespace JSONText
