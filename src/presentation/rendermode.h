#pragma once

#include <QString>

namespace presentation {

/// How the renderer shows a text: highlighted code in a highlight.js language, Markdown, or HTML as is.
struct RenderMode {
    enum class Kind { code, markdown, html };

    Kind kind = Kind::code;
    QString language;  ///< the highlight.js language name; only for `code`

    static RenderMode code(const QString &language) { return {Kind::code, language}; }
    static RenderMode markdown() { return {Kind::markdown, {}}; }
    static RenderMode html() { return {Kind::html, {}}; }

    bool operator==(const RenderMode &) const = default;
};

} // namespace presentation
