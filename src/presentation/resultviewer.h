#pragma once

#include "presentation/viewerprotocol.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace presentation {

/// The result window as the tray process sees it: the window itself lives in a viewer process of ours
/// ("tavrenix-viewer" beside this executable), so that the web engine is never loaded here. The viewer
/// starts with the first result and is ended `linger` after its window closed; "Copy all" comes back here
/// because the clipboard must outlive the viewer. A viewer that cannot start, breaks the protocol or dies
/// reports a failure, and the next result starts a new one. Main thread only.
class ResultViewer final : public QObject {
    Q_OBJECT

public:
    /// The process's viewer, started on first use.
    static ResultViewer &shared();
    /// The viewer executable beside the running one.
    static QString defaultProgram();

    explicit ResultViewer(QString program, std::chrono::milliseconds linger = std::chrono::minutes(1),
                          QObject *parent = nullptr);
    ~ResultViewer() override;

    /// Shows `text` in the viewer's window, in place of whatever it showed, in the interface language and the
    /// application's light or dark appearance.
    void show(const QString &title, const QString &provider, const QString &text, qint64 elapsedMs);

    /// Called with a one-line reason when the window could not be shown or its process died; the default
    /// shows a failure in the HUD.
    std::function<void(const QString &reason)> onFailure;

    /// True while a viewer process runs (or is starting).
    bool isRunning() const { return m_process != nullptr; }
    /// The running viewer's process id; 0 when none.
    qint64 processId() const { return m_process ? m_process->processId() : 0; }

signals:
    /// The viewer put a text on the clipboard through us ("Copy all").
    void copied();
    /// The viewer's window closed; the viewer ends after the linger time unless another result comes.
    void windowClosed();
    /// The viewer process ended, for whatever reason.
    void ended();

private:
    void start();
    void stop();
    void readMessages();
    void finished(bool expected);
    void fail(const QString &reason);

    const QString m_program;
    QProcess *m_process = nullptr;
    ViewerProtocol::Reader m_reader;
    bool m_stopping = false;
    QTimer m_linger;
};

} // namespace presentation
