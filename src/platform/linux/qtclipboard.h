#pragma once

#include "platform/clipboard.h"

#include <QObject>

#include <atomic>

namespace platform {

/// The CLIPBOARD selection through QClipboard. Create it on the main thread; calls from other threads hop
/// there and block until done.
class QtClipboard final : public QObject, public Clipboard {
public:
    explicit QtClipboard(QObject *parent = nullptr);

    quint64 changeCount() const override { return m_count; }
    ClipboardSnapshot snapshot() override;
    void restore(const ClipboardSnapshot &snapshot) override;
    void setText(const QString &text) override;
    std::optional<QString> text() override;
    QStringList formats() override;

private:
    template <class F>
    auto onMainThread(F work) -> decltype(work());

    std::atomic<quint64> m_count{0};
};

} // namespace platform
