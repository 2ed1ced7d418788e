/*
 * Simulates other applications' accessibility trees in memory, with switches that imitate awkward
 * toolkits. A process id leads to an app entry and its focused element; the remaining text calls
 * work directly on that element's text and selection. Calls made through the interface are logged
 * first, even those that then fail, so the order of requests can be checked afterwards.
 */
#include "fakeaccessibility.h"

#include <algorithm>

namespace platform {
namespace {
FakeTextElement *field(const ElementRef &element)
{
    // Gives null for an empty reference as well as for an element of another implementation, so
    // callers need one check for both.
    return dynamic_cast<FakeTextElement *>(element.get());
}
} // namespace

void FakeAccessibility::setApp(qint64 pid, App app)
{
    QMutexLocker lock(&m_mutex);
    m_apps[pid] = std::move(app);
}

QStringList FakeAccessibility::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void FakeAccessibility::log(const QString &call)
{
    QMutexLocker lock(&m_mutex);
    m_calls << call;
}

Access<ElementRef> FakeAccessibility::focusedElement(qint64 pid, int)
{
    // log takes the same non-recursive mutex, so it must finish before the lock below or the call
    // would deadlock.
    log(QStringLiteral("focusedElement %1").arg(pid));
    QMutexLocker lock(&m_mutex);
    const auto it = m_apps.find(pid);
    if (it == m_apps.end())
        return AccessError::notImplemented;
    if (it->second.needsManualAccessibility)
        return AccessError::noValue;
    // With silentCalls at 2, two calls answer noValue and the third returns the focus. Calls
    // turned away above do not use up the count.
    if (it->second.silentCalls > 0) {
        --it->second.silentCalls;
        return AccessError::noValue;
    }
    return it->second.focus;
}

Access<QString> FakeAccessibility::selectedText(const ElementRef &element)
{
    log(QStringLiteral("selectedText"));
    const FakeTextElement *f = field(element);
    if (!f)
        return AccessError::attributeUnsupported;
    // An empty string, not an error, even while selectedRange reports a selection.
    if (!f->reportsSelectedText)
        return QString();
    return f->text.mid(f->selection.location, f->selection.length);
}

Access<TextRange> FakeAccessibility::selectedRange(const ElementRef &element)
{
    log(QStringLiteral("selectedRange"));
    const FakeTextElement *f = field(element);
    if (!f)
        return AccessError::attributeUnsupported;
    return f->selection;
}

Access<QString> FakeAccessibility::stringForRange(const ElementRef &element, TextRange range)
{
    log(QStringLiteral("stringForRange"));
    const FakeTextElement *f = field(element);
    if (!f || !f->readsRanges)
        return AccessError::attributeUnsupported;
    return f->text.mid(range.location, range.length);
}

Access<int> FakeAccessibility::characterCount(const ElementRef &element)
{
    log(QStringLiteral("characterCount"));
    const FakeTextElement *f = field(element);
    if (!f || !f->reportsLength)
        return AccessError::attributeUnsupported;
    return int(f->text.size());
}

std::optional<AccessError> FakeAccessibility::setSelectedText(const ElementRef &element, const QString &text)
{
    log(QStringLiteral("setSelectedText"));
    FakeTextElement *f = field(element);
    if (!f || f->write == FakeTextElement::Write::refuses)
        return AccessError::attributeUnsupported;
    QString written = f->write == FakeTextElement::Write::garbles ? QStringLiteral("#") + text
                      : f->write == FakeTextElement::Write::pads  ? text + QStringLiteral("##")
                                                                  : text;
    // The limit applies to the whole text after the replacement, and a negative one means none.
    // With 10 units of text, 4 selected and a limit of 8, 6 stay and 2 of the new ones fit.
    // Markers added above count too.
    if (f->maxLength >= 0)
        written.truncate(std::max<qsizetype>(0, f->maxLength - (f->text.size() - f->selection.length)));
    // An ignored write still reports success, with text and selection untouched.
    if (f->write != FakeTextElement::Write::ignores) {
        f->text.replace(f->selection.location, f->selection.length, written);
        // The caret lands after what was really inserted, which may be shorter or longer than the
        // requested text.
        f->selection = {int(f->selection.location + written.size()), 0};
    }
    return std::nullopt;
}

std::optional<AccessError> FakeAccessibility::setManualAccessibility(qint64 pid)
{
    log(QStringLiteral("setManualAccessibility %1").arg(pid));
    QMutexLocker lock(&m_mutex);
    // An unknown process id changes nothing and still succeeds.
    if (const auto it = m_apps.find(pid); it != m_apps.end())
        it->second.needsManualAccessibility = false;
    return std::nullopt;
}

} // namespace platform
