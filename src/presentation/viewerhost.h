#pragma once

#include "presentation/viewerprotocol.h"

#include <QObject>

#include <optional>

class QSocketNotifier;

namespace presentation {

class ResultWindow;

/// The viewer process's side of the messages with the tray process: shows each result it is sent in
/// `window`, and sends back "Copy all" and the closing of the window. Main thread only.
class ViewerHost final : public QObject {
    Q_OBJECT

public:
    /// Reads messages from `input` and writes to `output`, two open file descriptors it does not own.
    ViewerHost(ResultWindow &window, int input, int output, QObject *parent = nullptr);
    ~ViewerHost() override;

signals:
    /// The input ended (0: the tray process let go, or is gone) or broke the protocol (non-zero); the
    /// viewer is done either way and exits with `exitCode`.
    void finished(int exitCode);

private:
    void readInput();
    void handle(const QJsonObject &message);
    void applyAppearance(bool dark);
    void send(const QJsonObject &message);

    ResultWindow &m_window;
    int m_input;
    int m_output;
    QSocketNotifier *m_notifier;
    ViewerProtocol::Reader m_reader;
    std::optional<bool> m_dark;
};

} // namespace presentation
