#pragma once

#include "platform/clipboard.h"

#include <QMutex>

#include <atomic>

namespace platform {

/// An in-memory clipboard; `copyFromApp` plays another application taking it. Any thread.
class FakeClipboard final : public Clipboard {
public:
    /// Another application puts `formats` on the clipboard.
    void copyFromApp(ClipboardSnapshot formats);

    quint64 changeCount() const override { return m_count; }
    ClipboardSnapshot snapshot() override;
    void restore(const ClipboardSnapshot &snapshot) override;
    void setText(const QString &text) override;
    std::optional<QString> text() override;
    QStringList formats() override;

private:
    QMutex m_mutex;
    ClipboardSnapshot m_content;
    std::atomic<quint64> m_count{0};
};

} // namespace platform
