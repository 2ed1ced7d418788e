/*
 * Runs one POST and turns its event stream into text pieces and a single result. onReadyRead cuts
 * the bytes into lines, handleLine parses each and feeds the reader, and onFinished drains what is
 * left and asks the reader for the outcome. Results are reported through complete, while cancel
 * ends silently; both set m_finished, which later steps check. Nothing resets that flag or the
 * buffers, so an object serves one request.
 */
#include "chatstream.h"

#include "providerhttp.h"

#include "model/language.h"
#include "platform/log.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>

namespace {
// An error page is only ever shown cut to 200 characters; never hold more of it than this.
constexpr qsizetype errorBodyCap = 64 * 1024;
// The answer is held whole; even the longest answers stay far below this much event text.
constexpr qsizetype streamBodyCap = 64 * 1024 * 1024;
} // namespace

ChatStream::ChatStream(QNetworkAccessManager &network, std::chrono::milliseconds idleTimeout, QObject *parent)
    : QObject(parent), m_network(network)
{
    // Restarted by headers and by each arrival of data, so it limits silence, not total time: with
    // 30 s, a piece every 20 s keeps the stream alive.
    m_idle.setSingleShot(true);
    m_idle.setInterval(idleTimeout);
    connect(&m_idle, &QTimer::timeout, this, &ChatStream::onIdle);
}

ChatStream::~ChatStream()
{
    stopReply();
}

void ChatStream::start(ChatPost post, std::unique_ptr<ChatEventReader> reader, DeltaHandler onDelta, Done done)
{
    m_reader = std::move(reader);
    m_onDelta = std::move(onDelta);
    m_done = std::move(done);
    m_reply = m_network.post(post.request, post.body);
    m_reply->setReadBufferSize(ProviderHttp::readBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, &m_idle, qOverload<>(&QTimer::start));
    connect(m_reply, &QNetworkReply::readyRead, this, &ChatStream::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &ChatStream::onFinished);
    m_idle.start();
}

void ChatStream::cancel()
{
    // Set first, so that a handleLine still running further up the stack stops when onDelta
    // cancels.
    m_finished = true;
    m_done = nullptr;
    m_idle.stop();
    stopReply();
}

void ChatStream::stopReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    // Disconnected before abort, because abort emits finished at once and would re-enter
    // onFinished.
    reply->disconnect(this);
    reply->disconnect(&m_idle);
    reply->abort();
    // Deferred, since this can run inside one of the reply's own signals.
    reply->deleteLater();
}

bool ChatStream::isErrorStatus()
{
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP response, as when the connection fails, there is no status; onFinished then
    // reports the transport error.
    return status.isValid() && status.toInt() != 200;
}

void ChatStream::onReadyRead()
{
    m_idle.start();
    if (isErrorStatus()) {
        m_errorBody += m_reply->read(errorBodyCap - m_errorBody.size());
        if (m_errorBody.size() >= errorBodyCap)
            onFinished(); // enough to say what went wrong; the rest is not read
        return;
    }
    // The extra byte tells a full stream from an oversized one: with exactly the cap already read,
    // one more byte can still arrive and trip the check below.
    const QByteArray chunk = m_reply->read(streamBodyCap - m_streamed + 1);
    m_streamed += chunk.size();
    if (m_streamed > streamBodyCap)
        return complete(RequestFailure(ProviderHttp::tooLarge(streamBodyCap)));
    m_lines.push(chunk, [this](const QString &line) { return handleLine(line); });
    if (m_lines.overflowed())
        complete(RequestFailure(ProviderHttp::tooLarge(m_lines.maxLineBytes())));
}

bool ChatStream::handleLine(const QString &line)
{
    if (m_finished)
        return false;
    const QString data = SSE::payload(line);
    if (data.isEmpty())
        return true;
    const QJsonDocument document = QJsonDocument::fromJson(data.toUtf8());
    // Data that is not a JSON object is skipped without ending the stream.
    if (!document.isObject())
        return true;
    const std::optional<ProviderError> error = m_reader->handle(document.object(), [this](const QString &piece) {
        if (!m_finished)
            m_onDelta(piece);
    });
    if (m_finished) // the caller cancelled from inside onDelta
        return false;
    if (error) {
        complete(RequestFailure(*error));
        return false;
    }
    return true;
}

void ChatStream::onFinished()
{
    if (m_finished || !m_reply)
        return;
    // Comes before the error check, since Qt also flags HTTP failures as reply errors and the
    // server's own message would be lost.
    if (isErrorStatus()) {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (m_errorBody.size() < errorBodyCap)
            m_errorBody += m_reply->read(errorBodyCap - m_errorBody.size());
        // The error body follows the line rules too: its lines are joined without their breaks.
        SSE::LineSplitter lines;
        QString joined;
        lines.push(m_errorBody, [&](const QString &line) { joined += line; return true; });
        joined += lines.finish();
        complete(RequestFailure(ProviderError::http(status, SSE::errorMessage(joined))));
        return;
    }
    if (m_reply->error() != QNetworkReply::NoError) {
        platform::log(QStringLiteral("lỗi kết nối tới %1: %2").arg(m_reply->url().host(), m_reply->errorString()));
        complete(RequestFailure(TransportError{m_reply->error(), m_reply->errorString()}));
        return;
    }
    // Takes bytes still buffered in the reply; this may itself complete the stream, hence the
    // check after it.
    onReadyRead();
    if (m_finished)
        return;
    // A body may end without a final line break, and its last line can still hold an event.
    const QString last = m_lines.finish();
    if (!last.isEmpty() && !handleLine(last))
        return;
    const std::variant<QString, ProviderError> outcome = m_reader->finish();
    if (const auto *answer = std::get_if<QString>(&outcome))
        complete(*answer);
    else
        complete(RequestFailure(std::get<ProviderError>(outcome)));
}

void ChatStream::onIdle()
{
    if (m_finished)
        return;
    // Reported as a transport time-out, the same form as a network failure.
    complete(RequestFailure(TransportError{QNetworkReply::TimeoutError, QStringLiteral("idle time-out")}));
}

void ChatStream::complete(StreamResult result)
{
    if (m_finished)
        return;
    m_finished = true;
    m_idle.stop();
    stopReply();
    // Moved out and cleared before the call, so the callback runs at most once and no member is
    // used here after it.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(std::move(result));
}
