#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

/// One scripted HTTP answer: status, then body pieces each sent after its own delay, then an ending.
struct FakeResponse {
    enum class End {
        close, ///< the body ends normally
        drop,  ///< the connection is cut before the body is complete
        hang,  ///< the connection stays open and silent until the client leaves
    };
    struct Piece {
        QByteArray bytes;
        int delayMs = 0;
        /// Sent only once the test calls FakeAiServer::release() (then after `delayMs`).
        bool held = false;
    };

    int status = 200;
    QByteArray contentType = "text/event-stream";
    QList<Piece> pieces;
    End end = End::close;
    /// Further header lines, such as "Location: …" for a redirect.
    QList<QByteArray> headers;

    /// A complete JSON (or any) body with `status`.
    static FakeResponse body(int status, const QByteArray &bytes, const QByteArray &contentType = "application/json");
    /// Appends a piece, sent `delayMs` after the previous one.
    FakeResponse &then(const QByteArray &bytes, int delayMs = 0);
    /// Appends a piece that waits for FakeAiServer::release().
    FakeResponse &thenWhenReleased(const QByteArray &bytes);
    FakeResponse &ending(End how);
};

/// A request as the server received it.
struct FakeRequest {
    QByteArray method;
    /// Path and query, as sent.
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    /// The value of the header named `name` (any letter case); empty when absent.
    QByteArray header(const QByteArray &name) const;
    QJsonObject json() const;
};

/// An HTTP/1.1 server on 127.0.0.1 (a free port) that answers each path with its scripted response,
/// sent with chunked transfer encoding so every piece leaves as it is scheduled. Unknown paths get 404.
/// Main thread; closes every connection when destroyed.
class FakeAiServer : public QObject {
    Q_OBJECT
public:
    explicit FakeAiServer(QObject *parent = nullptr);
    ~FakeAiServer() override;

    /// "http://127.0.0.1:<port>".
    QString baseUrl() const;
    /// Answers every request for `target` (path and query) with `response`.
    void route(const QByteArray &target, const FakeResponse &response);
    const QList<FakeRequest> &requests() const { return m_requests; }
    int count(const QByteArray &target) const;
    /// Lets every held piece go.
    void release();

private:
    void onConnection();
    void onData(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const FakeResponse &response);
    void sendPiece(QTcpSocket *socket, const FakeResponse &response, qsizetype index);

    QTcpServer *m_server;
    QHash<QByteArray, FakeResponse> m_routes;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<FakeRequest> m_requests;
    QList<std::function<void()>> m_held;
};

/// Event lines of the two streaming protocols, for scripting responses.
namespace fakeai {
QByteArray data(const QJsonObject &event);
QByteArray openAIDelta(const QString &text);
QByteArray openAIFinish(const QString &reason);
QByteArray anthropicBlockStart(int index, const QString &type = QStringLiteral("text"));
QByteArray anthropicDelta(int index, const QString &text);
QByteArray anthropicStop(const QString &reason);
QByteArray done();
} // namespace fakeai
