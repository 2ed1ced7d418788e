#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace platform {

/// Everything the clipboard held at one moment: each format (MIME type) with its data.
struct ClipboardSnapshot {
    std::vector<std::pair<QString, QByteArray>> formats;
    bool operator==(const ClipboardSnapshot &) const = default;
};

/// The desktop's clipboard (the X11 CLIPBOARD selection). Any thread: implementations bound to the main
/// thread hop to it and block the caller meanwhile, so the main thread must never wait on the caller.
class Clipboard {
public:
    Clipboard() = default;
    Clipboard(const Clipboard &) = delete;
    Clipboard &operator=(const Clipboard &) = delete;
    virtual ~Clipboard() = default;

    /// A counter that grows whenever the clipboard's content changes, by us or by another application.
    virtual quint64 changeCount() const = 0;
    /// Every format the clipboard holds now, with its data; formats whose data cannot be read are left out.
    virtual ClipboardSnapshot snapshot() = 0;
    /// Puts every format of `snapshot` back as one content; an empty snapshot leaves the clipboard cleared.
    virtual void restore(const ClipboardSnapshot &snapshot) = 0;
    /// Replaces the content with `text` as plain text.
    virtual void setText(const QString &text) = 0;
    /// The content as plain text; absent when it holds none.
    virtual std::optional<QString> text() = 0;
    /// The formats (MIME types) the clipboard holds now.
    virtual QStringList formats() = 0;
};

} // namespace platform
