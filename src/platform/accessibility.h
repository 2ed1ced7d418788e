#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>

namespace platform {

/// Why an accessibility call gave no answer. The reader words each kind for the user.
enum class AccessError {
    noValue,              // the call worked but there was nothing to return
    apiDisabled,          // the accessibility bus cannot be reached
    notImplemented,       // the application does not expose accessibility at all
    attributeUnsupported, // the element lacks the text or editable-text interface
    cannotComplete,       // the application did not answer in time
    invalidElement,       // the element no longer exists
};

/// A value, or the reason there is none.
template <class T>
using Access = std::variant<T, AccessError>;

/// An element of another application's accessibility tree. Opaque: only the implementation that made it
/// can use it. Copies share the element; the last one releases it (any thread).
class AccessibleElement {
public:
    AccessibleElement() = default;
    AccessibleElement(const AccessibleElement &) = delete;
    AccessibleElement &operator=(const AccessibleElement &) = delete;
    virtual ~AccessibleElement() = default;
};
using ElementRef = std::shared_ptr<AccessibleElement>;

/// A run of text inside an element, in the element's own offset units (code points for some toolkits,
/// UTF-16 units for others): use it only to address the same element again.
struct TextRange {
    int location = 0;
    int length = 0;
    bool operator==(const TextRange &) const = default;
};

/// Reads and changes the text of other applications through their accessibility trees. Every call blocks
/// the calling thread for at most its time-out (an element keeps the time-out it was found with) and never
/// calls into this process. Any thread, but meant for the pipeline thread.
class Accessibility {
public:
    Accessibility() = default;
    Accessibility(const Accessibility &) = delete;
    Accessibility &operator=(const Accessibility &) = delete;
    virtual ~Accessibility() = default;

    /// The element that has the keyboard focus in the application of process `pid`; noValue when none has,
    /// notImplemented when that application does not expose accessibility.
    virtual Access<ElementRef> focusedElement(qint64 pid, int timeoutMs) = 0;
    /// The text of the element's selection; an empty string when nothing is selected.
    virtual Access<QString> selectedText(const ElementRef &element) = 0;
    /// The element's selection; length 0 (at the caret) when nothing is selected.
    virtual Access<TextRange> selectedRange(const ElementRef &element) = 0;
    /// The element's text in `range`.
    virtual Access<QString> stringForRange(const ElementRef &element, TextRange range) = 0;
    /// The length of the element's whole text, in its own offset units.
    virtual Access<int> characterCount(const ElementRef &element) = 0;
    /// Replaces the element's selection (or inserts at the caret) with `text`. Success only says the
    /// application accepted the request, not that its text changed.
    virtual std::optional<AccessError> setSelectedText(const ElementRef &element, const QString &text) = 0;
    /// Asks every toolkit of the session to expose its accessibility tree (applications that start
    /// without it). Error when the request could not be delivered.
    virtual std::optional<AccessError> setManualAccessibility(qint64 pid) = 0;
};

} // namespace platform
