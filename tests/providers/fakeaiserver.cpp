/*
 * Plays back scripted HTTP answers over a real loopback socket. The bytes of a connection gather
 * in m_buffers until one whole request is there; it is recorded, its target is looked up among the
 * routes, and the answer is written as a head followed by one chunk per piece. The pieces form a
 * chain of timers in which each schedules the next, so a held piece also holds back those after
 * it. This runs from the event loop, which the test has to keep turning.
 */
#include "fakeaiserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

FakeResponse FakeResponse::body(int status, const QByteArray &bytes, const QByteArray &contentType)
{
    FakeResponse response;
    response.status = status;
    response.contentType = contentType;
    response.pieces.append({bytes, 0});
    return response;
}

FakeResponse &FakeResponse::then(const QByteArray &bytes, int delayMs)
{
    pieces.append({bytes, delayMs});
    return *this;
}

FakeResponse &FakeResponse::thenWhenReleased(const QByteArray &bytes)
{
    pieces.append({bytes, 0, true});
    return *this;
}

FakeResponse &FakeResponse::ending(End how)
{
    end = how;
    return *this;
}

QByteArray FakeRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QJsonObject FakeRequest::json() const
{
    return QJsonDocument::fromJson(body).object();
}

FakeAiServer::FakeAiServer(QObject *parent) : QObject(parent), m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, so the address has to be asked of baseUrl().
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &FakeAiServer::onConnection);
}

FakeAiServer::~FakeAiServer()
{
    // keys() is a copy, which the loop needs: abort() can emit disconnected, and its handler
    // removes the socket from m_buffers.
    for (QTcpSocket *socket : m_buffers.keys())
        socket->abort();
}

QString FakeAiServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort());
}

void FakeAiServer::route(const QByteArray &target, const FakeResponse &response)
{
    m_routes.insert(target, response);
}

int FakeAiServer::count(const QByteArray &target) const
{
    return int(std::count_if(m_requests.begin(), m_requests.end(), [&](const FakeRequest &r) { return r.target == target; }));
}

void FakeAiServer::onConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        // deleteLater rather than delete, because the socket is still emitting this signal.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

// Runs whenever bytes arrive and parses from the buffer's beginning each time until the request is
// complete: with the head ending at 100 and a Content-Length of 50, 154 bytes are needed. Without
// that header the length reads as 0.
void FakeAiServer::onData(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    FakeRequest request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (buffer.size() < headEnd + 4 + length)
        return;
    request.body = buffer.mid(headEnd + 4, length);
    // buffer refers to an entry that the disconnected handler removes, so it isn't used once
    // respond() is called.
    buffer.clear();
    // Recorded before the lookup, so requests to unknown paths are counted too.
    m_requests.append(request);
    const auto route = m_routes.constFind(request.target);
    if (route == m_routes.constEnd())
        respond(socket, FakeResponse::body(404, R"({"error":{"message":"no such route"}})"));
    else
        respond(socket, *route);
}

void FakeAiServer::respond(QTcpSocket *socket, const FakeResponse &response)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n"
                      "Content-Type: " + response.contentType + "\r\n"
                      "Transfer-Encoding: chunked\r\n"
                      "Connection: close\r\n";
    for (const QByteArray &header : response.headers)
        head += header + "\r\n";
    socket->write(head + "\r\n");
    socket->flush();
    sendPiece(socket, response, 0);
}

void FakeAiServer::sendPiece(QTcpSocket *socket, const FakeResponse &response, qsizetype index)
{
    // Each piece is its own chunk, written after its delay, so the client reads it separately.
    QPointer<QTcpSocket> guard(socket);
    if (index == response.pieces.size()) {
        if (response.end == FakeResponse::End::hang)
            return;
        // The zero-size chunk marks a complete body; drop skips it and only disconnects.
        if (response.end == FakeResponse::End::close)
            socket->write("0\r\n\r\n");
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    // Captures the response by value, as the timer may fire after the route has been replaced.
    const auto send = [this, guard, response, index] {
        if (!guard)
            return;
        // The socket is the timer's context, so a client that leaves ends the chain.
        QTimer::singleShot(response.pieces[index].delayMs, guard, [this, guard, response, index] {
            if (!guard)
                return;
            const QByteArray &bytes = response.pieces[index].bytes;
            // An empty piece only adds its delay: written as a chunk it would have size 0 and end
            // the body. Sizes are hexadecimal, so 26 bytes go out as 1a.
            if (!bytes.isEmpty()) {
                guard->write(QByteArray::number(bytes.size(), 16) + "\r\n" + bytes + "\r\n");
                guard->flush();
            }
            sendPiece(guard, response, index + 1);
        });
    };
    if (response.pieces[index].held)
        m_held.append(send);
    else
        send();
}

void FakeAiServer::release()
{
    // The list is emptied first; a held piece reached later in the chain needs another release().
    const QList<std::function<void()>> held = std::exchange(m_held, {});
    for (const auto &send : held)
        send();
}

namespace fakeai {

QByteArray data(const QJsonObject &event)
{
    // Compact JSON has no line breaks, so the event stays on one data line, closed by the blank
    // line.
    return "data: " + QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n\n";
}

QByteArray openAIDelta(const QString &text)
{
    return data({{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{{"content", text}}}}}}});
}

QByteArray openAIFinish(const QString &reason)
{
    return data({{"choices", QJsonArray{QJsonObject{{"delta", QJsonObject{}}, {"finish_reason", reason}}}}});
}

QByteArray anthropicBlockStart(int index, const QString &type)
{
    return "event: content_block_start\n"
           + data({{"type", "content_block_start"}, {"index", index}, {"content_block", QJsonObject{{"type", type}}}});
}

QByteArray anthropicDelta(int index, const QString &text)
{
    return "event: content_block_delta\n"
           + data({{"type", "content_block_delta"}, {"index", index},
                   {"delta", QJsonObject{{"type", "text_delta"}, {"text", text}}}});
}

QByteArray anthropicStop(const QString &reason)
{
    return "event: message_delta\n" + data({{"type", "message_delta"}, {"delta", QJsonObject{{"stop_reason", reason}}}});
}

QByteArray done()
{
    return "data: [DONE]\n\n";
}

} // namespace fakeai
