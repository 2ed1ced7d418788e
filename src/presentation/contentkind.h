#pragma once

#include <QString>

namespace presentation {

/// What a result text is, for the result window: highlighted code, an HTML page, or anything else
/// (`plain`, shown as text or Markdown).
enum class ContentKind { json, yaml, xml, toml, html, plain };

/// Classifies a text from its content alone. Pure; any thread. Texts above 512 KiB are `plain`.
ContentKind detectContentKind(const QString &text);

/// The kind's lower-case name ("json", ..., "plain").
QString contentKindName(ContentKind kind);

} // namespace presentation
