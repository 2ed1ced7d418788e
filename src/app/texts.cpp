/*
 * Detects a cut by comparing lengths, so text of exactly `count` characters gets no ellipsis.
 */
#include "app/texts.h"

#include "model/graphemes.h"

namespace app {

QString truncated(const QString &text, int count)
{
    const QString head = Graphemes::first(text, count);
    return head.size() < text.size() ? head + QStringLiteral("…") : text;
}

} // namespace app
