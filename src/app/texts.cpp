#include "app/texts.h"

#include <QTextBoundaryFinder>

namespace app {

QString firstGraphemes(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count) {
        if (finder.toNextBoundary() < 0)
            return text;
        ++seen;
    }
    return text.left(finder.position());
}

QString truncated(const QString &text, int count)
{
    const QString head = firstGraphemes(text, count);
    return head.size() < text.size() ? head + QStringLiteral("…") : text;
}

} // namespace app
