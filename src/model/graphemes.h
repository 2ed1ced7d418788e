#pragma once

#include <QString>

/// Text measured as the user sees it: an emoji, or a letter with its accents, is one character.
/// Pure functions; any thread.
namespace Graphemes {

/// How many user-perceived characters `text` holds.
int count(const QString &text);
/// The first `count` user-perceived characters of `text`; all of it when it is shorter.
QString first(const QString &text, int count);

} // namespace Graphemes
