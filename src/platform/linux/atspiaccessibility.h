#pragma once

#include "platform/accessibility.h"

#include <memory>

namespace platform {

/// Accessibility through AT-SPI 2 (libatspi). libatspi is not thread-safe, so every call runs on one
/// thread of this object's own and the caller waits for it, at most about the call's time-out; a call that
/// overruns is reported as cannotComplete and finishes in the background. Any thread.
class AtspiAccessibility final : public Accessibility {
public:
    AtspiAccessibility();
    ~AtspiAccessibility() override;

    Access<ElementRef> focusedElement(qint64 pid, int timeoutMs) override;
    Access<QString> selectedText(const ElementRef &element) override;
    Access<TextRange> selectedRange(const ElementRef &element) override;
    Access<QString> stringForRange(const ElementRef &element, TextRange range) override;
    Access<int> characterCount(const ElementRef &element) override;
    std::optional<AccessError> setSelectedText(const ElementRef &element, const QString &text) override;
    /// Sets org.a11y.Status.IsEnabled on the session bus, which every toolkit of the session watches.
    std::optional<AccessError> setManualAccessibility(qint64 pid) override;

    class Worker;

private:
    std::shared_ptr<Worker> m_worker;
};

} // namespace platform
