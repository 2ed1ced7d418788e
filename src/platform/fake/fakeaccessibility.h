#pragma once

#include "platform/accessibility.h"

#include <QMutex>
#include <QStringList>

#include <map>

namespace platform {

/// A text field of a fake application: its text, its selection, and how it answers.
class FakeTextElement final : public AccessibleElement {
public:
    /// garbles: writes "#" before the text; pads: writes "##" after it.
    enum class Write { applies, ignores, refuses, garbles, pads };

    QString text;
    TextRange selection;               // in UTF-16 units
    bool reportsSelectedText = true;   // false: only the range is known, the selected text reads as empty
    bool readsRanges = true;           // false: the string for a range cannot be read
    bool reportsLength = true;
    Write write = Write::applies;      // garbles: the text changes, but not into what was written
    int maxLength = -1;                // like an entry with a limit: a write keeps what fits; -1: no limit
};

/// Answers accessibility calls from fake applications keyed by process id, and logs every call.
class FakeAccessibility final : public Accessibility {
public:
    struct App {
        Access<ElementRef> focus = AccessError::noValue;
        /// How many focusedElement calls answer noValue before `focus` is given (a tree that appears late).
        int silentCalls = 0;
        /// The tree shows nothing focused until manual accessibility is set (silent calls count from then).
        bool needsManualAccessibility = false;
    };

    void setApp(qint64 pid, App app);
    /// Every call made, in order, as "name pid" or "name".
    QStringList calls() const;

    Access<ElementRef> focusedElement(qint64 pid, int timeoutMs) override;
    Access<QString> selectedText(const ElementRef &element) override;
    Access<TextRange> selectedRange(const ElementRef &element) override;
    Access<QString> stringForRange(const ElementRef &element, TextRange range) override;
    Access<int> characterCount(const ElementRef &element) override;
    std::optional<AccessError> setSelectedText(const ElementRef &element, const QString &text) override;
    std::optional<AccessError> setManualAccessibility(qint64 pid) override;

private:
    void log(const QString &call);
    mutable QMutex m_mutex;
    std::map<qint64, App> m_apps;
    QStringList m_calls;
};

} // namespace platform
