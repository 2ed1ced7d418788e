#pragma once

#include "platform/clipboard.h"

#include <QMutex>
#include <QObject>

#include <optional>

namespace input {

/// Puts the user's clipboard back some time after a synthetic paste, once the target application has had
/// time to fetch the pasted text. The restore happens only while the clipboard still holds what we pasted,
/// so a copy the user made meanwhile is kept; and a new request finishes a pending restore before it takes
/// its own snapshot, so the user's original content is never lost between two quick requests. A restore still
/// pending when the application quits, or scheduled by a paste that ends while it quits, is done before this
/// object goes.
/// Lives on the main thread, where its timer runs; schedule and finishPending may be called from any thread.
class ClipboardRestore final : public QObject {
    Q_OBJECT
public:
    explicit ClipboardRestore(platform::Clipboard &clipboard, QObject *parent = nullptr);
    ~ClipboardRestore() override;

    /// Restores `snapshot` after `delayMs` unless the clipboard no longer holds `pasted`. Replaces a pending
    /// restore only after finishing it.
    void schedule(platform::ClipboardSnapshot snapshot, const QString &pasted, int delayMs);
    /// Performs the pending restore now, if there is one.
    void finishPending();

private:
    struct Pending {
        platform::ClipboardSnapshot snapshot;
        QString pasted;
        quint64 countAfterPaste = 0;
        quint64 generation = 0;
    };
    void finish(std::optional<quint64> generation);

    platform::Clipboard &m_clipboard;
    QMutex m_mutex;
    std::optional<Pending> m_pending;
    quint64 m_generation = 0;
};

} // namespace input
