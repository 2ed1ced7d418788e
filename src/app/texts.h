#pragma once

#include <QString>

namespace app {

/// `text` cut to `count` user-perceived characters, with "…" when something was cut.
QString truncated(const QString &text, int count);

} // namespace app
