#pragma once

#include "platform/accessibility.h"

namespace platform {

/// Accessibility through the AT-SPI 2 protocol, spoken directly over D-Bus to the one application asked
/// about. Each focus search opens a private connection to the accessibility bus, finds the application by
/// its process id through the bus daemon, and the connection closes when the last element found through it
/// is released. It never asks an application for its own bus address or its tree cache, and never listens
/// for events or keys: a toolkit starts passing every key press through the registry for a client that does
/// either, until that client leaves the bus. Calls block the calling thread, each bounded by its time-out.
/// Any thread.
class AtspiAccessibility final : public Accessibility {
public:
    AtspiAccessibility() = default;

    Access<ElementRef> focusedElement(qint64 pid, int timeoutMs) override;
    Access<QString> selectedText(const ElementRef &element) override;
    Access<TextRange> selectedRange(const ElementRef &element) override;
    Access<QString> stringForRange(const ElementRef &element, TextRange range) override;
    Access<int> characterCount(const ElementRef &element) override;
    std::optional<AccessError> setSelectedText(const ElementRef &element, const QString &text) override;
    /// Sets org.a11y.Status.IsEnabled on the session bus, which every toolkit of the session watches.
    std::optional<AccessError> setManualAccessibility(qint64 pid) override;
};

} // namespace platform
