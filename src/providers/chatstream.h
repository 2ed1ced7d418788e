#pragma once

#include "chatprovider.h"
#include "requestfailure.h"
#include "sse.h"

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <variant>

class QNetworkAccessManager;

/// The whole answer, or why there is none.
using StreamResult = std::variant<QString, RequestFailure>;

/// One streamed request: sends the POST, reads the response with the server-sent event rules (a non-200
/// status makes the body an error message), and reports once. Lives on one thread with its network manager.
class ChatStream : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(StreamResult)>;

    /// `idleTimeout`: the longest wait for the response or for more of its body.
    ChatStream(QNetworkAccessManager &network, std::chrono::milliseconds idleTimeout, QObject *parent = nullptr);
    ~ChatStream() override;

    /// Starts the request; `onDelta` gets each piece as it arrives, then `done` the result, on this thread.
    void start(ChatPost post, std::unique_ptr<ChatEventReader> reader, DeltaHandler onDelta, Done done);
    /// Stops the download at once; `done` is not called.
    void cancel();

private:
    void onReadyRead();
    void onFinished();
    void onIdle();
    bool isErrorStatus();
    bool handleLine(const QString &line);
    void complete(StreamResult result);
    void stopReply();

    QNetworkAccessManager &m_network;
    QTimer m_idle;
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<ChatEventReader> m_reader;
    DeltaHandler m_onDelta;
    Done m_done;
    SSE::LineSplitter m_lines;
    QByteArray m_errorBody;
    qsizetype m_streamed = 0;
    bool m_finished = false;
};
