/*
 * Walks Qt's grapheme boundaries from the start of a text, either counting the steps or cutting
 * after a given number of them.
 */
#include "graphemes.h"

#include <QTextBoundaryFinder>

namespace Graphemes {

int count(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary() gives -1 once no boundary is left, so empty text counts 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString first(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (int i = 0; i < count; ++i) {
        if (finder.toNextBoundary() < 0)
            return text;
    }
    return text.left(finder.position());
}

} // namespace Graphemes
