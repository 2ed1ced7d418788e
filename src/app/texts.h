#pragma once

#include <QString>

namespace app {

/// The first `count` user-perceived characters (grapheme clusters) of `text`, all of it when shorter.
QString firstGraphemes(const QString &text, int count);
/// `text` cut to `count` user-perceived characters, with "…" when something was cut.
QString truncated(const QString &text, int count);

} // namespace app
