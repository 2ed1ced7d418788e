/*
 * Sends one rewrite request to the rows of a chain in turn until a row answers, a row fails after
 * text has gone out, or the chain runs out. The ProviderRun constructor queues the first
 * startAttempt, which prepares a post and hands it to a ChatStream. The stream's result or the
 * first-piece timer then leads to finish or to attemptFailed, and attemptFailed ends the run or
 * advances m_index and starts again. m_done doubles as the running flag: finish empties it, and
 * queued steps and late failures check it before acting.
 */
#include "providerrunner.h"

#include "anthropicprovider.h"
#include "model/language.h"
#include "model/messages.h"
#include "openaicompatibleprovider.h"
#include "secrets.h"
#include "subscription.h"

#include <cmath>

namespace {

// Both clients are built on first use and shared by all runs. Only the anthropic kind is singled
// out, so subscription rows go through the OpenAI-compatible client too.
const ChatProvider &client(ProviderKind kind)
{
    static const AnthropicProvider anthropic;
    static const OpenAICompatibleProvider openAI;
    return kind == ProviderKind::anthropic ? static_cast<const ChatProvider &>(anthropic) : openAI;
}

// Picks the failures that keep their own error after text has gone out; attemptFailed wraps the
// others in the broken-mid-stream message. A TransportError gives false.
bool endsCommittedAnswer(const RequestFailure &failure)
{
    const auto *error = std::get_if<ProviderError>(&failure);
    return error && (error->kind() == ProviderError::Kind::refusal || error->kind() == ProviderError::Kind::truncated);
}

} // namespace

ProviderRunner::ProviderRunner(QNetworkAccessManager &network, const Secrets &secrets, StreamDeadlines deadlines)
    : m_network(network), m_secrets(secrets), m_deadlines(deadlines)
{
}

std::unique_ptr<ProviderRun> ProviderRunner::run(const RewriteRequest &request, std::vector<ProviderConfig> chain,
                                                 DeltaHandler onDelta, ProviderRun::Done done) const
{
    // The constructor is private and open to this class only as a friend, so std::make_unique
    // could not call it.
    return std::unique_ptr<ProviderRun>(new ProviderRun(m_network, m_secrets, m_deadlines, request, std::move(chain),
                                                        std::move(onDelta), std::move(done)));
}

ProviderRun::ProviderRun(QNetworkAccessManager &network, const Secrets &secrets, StreamDeadlines deadlines,
                         const RewriteRequest &request, std::vector<ProviderConfig> chain, DeltaHandler onDelta,
                         Done done)
    : m_network(network)
    , m_secrets(secrets)
    , m_deadlines(deadlines)
    , m_request(request)
    , m_chain(std::move(chain))
    , m_onDelta(std::move(onDelta))
    , m_done(std::move(done))
{
    m_firstPiece.setSingleShot(true);
    m_firstPiece.setInterval(deadlines.firstPiece);
    connect(&m_firstPiece, &QTimer::timeout, this, [this] {
        // The timer keeps running after the first piece, so it can fire during a healthy stream
        // and must then do nothing.
        if (m_pieceArrived)
            return;
        // Rounds up to whole seconds for the message: 15000 ms gives 15, and a shortened 200 ms
        // gives 1 rather than 0.
        const int seconds = int(std::ceil(std::chrono::duration<double>(m_deadlines.firstPiece).count()));
        attemptFailed(RequestFailure(ProviderError::noFirstToken(seconds)));
    });
    // Every end is reported from the event loop, never from inside the call that started the run.
    if (m_chain.empty())
        later([this] { finish(ProviderError::noProviders()); });
    else
        later([this] { startAttempt(); });
}

ProviderRun::~ProviderRun()
{
    // Emptied before the stream is stopped, so a result delivered while stopping finds no caller
    // to report to.
    m_done = nullptr;
    stopAttempt();
}

void ProviderRun::later(std::function<void()> step)
{
    // Queued on this object: nothing runs once it is destroyed, and nothing after the run has ended.
    QMetaObject::invokeMethod(this, [this, step = std::move(step)] {
        if (m_done)
            step();
    }, Qt::QueuedConnection);
}

void ProviderRun::cancel()
{
    if (m_done)
        finish(Cancelled{});
}

void ProviderRun::startAttempt()
{
    if (!m_done || m_index >= m_chain.size())
        return;
    const ProviderConfig &row = m_chain[m_index];
    // Every attempt starts uncommitted; a value left from an earlier row would switch off both the
    // first-piece deadline and the fallback.
    m_pieceArrived = false;
    const ChatProvider &provider = client(row.kind);
    std::variant<ChatPost, ProviderError> post = provider.prepare(m_request, row, m_secrets);
    if (const auto *error = std::get_if<ProviderError>(&post)) {
        // Nothing was sent; go on from the event loop so a long chain never nests calls.
        later([this, failure = RequestFailure(*error)] { attemptFailed(failure); });
        return;
    }
    m_stream = new ChatStream(m_network, m_deadlines.idle, this);
    const auto wrapped = [this](const QString &piece) {
        m_pieceArrived = true; // set before the caller sees the piece
        if (m_onDelta)
            m_onDelta(piece);
    };
    // Started before the request goes out, so the wait for a connection and a response counts
    // towards the first-piece deadline.
    m_firstPiece.start();
    m_stream->start(std::get<ChatPost>(std::move(post)), provider.newReader(), wrapped, [this](StreamResult result) {
        if (const auto *answer = std::get_if<QString>(&result)) {
            const ProviderConfig &answered = m_chain[m_index];
            finish(RewriteOutcome{*answer, answered.label(), m_request.modelOverride.value_or(answered.model), m_failures});
        } else {
            attemptFailed(std::get<RequestFailure>(result));
        }
    });
}

void ProviderRun::attemptFailed(const RequestFailure &failure)
{
    if (!m_done)
        return;
    // Comes first so that the failed attempt's timer and stream are out of the way before the next
    // row sets up its own.
    stopAttempt();
    const ProviderConfig &row = m_chain[m_index];
    const QString message = describe(failure, row);
    m_failures.append(row.id + QStringLiteral(": ") + message);
    if (m_pieceArrived) {
        if (endsCommittedAnswer(failure))
            finish(std::get<ProviderError>(failure));
        else
            finish(ProviderError::http(0, L::brokeMidStream(row.id, message)));
        return;
    }
    // With three rows, failures at index 0 and 1 start rows 1 and 2; a failure at index 2 makes
    // m_index 3 and falls through to the final error.
    if (++m_index < m_chain.size()) {
        startAttempt();
        return;
    }
    // A single failure is shown without its row id; several are joined with their ids, as in "a: x
    // · b: y".
    if (m_failures.size() == 1)
        finish(ProviderError::http(0, message));
    else
        finish(ProviderError::http(0, L::allProvidersFailed(m_failures.join(QStringLiteral(" · ")))));
}

QString ProviderRun::describe(const RequestFailure &failure, const ProviderConfig &row) const
{
    const auto *error = std::get_if<ProviderError>(&failure);
    // All the conditions must hold: a 401 from a row with another id keeps the message its own
    // server sent.
    if (row.id == Subscription::managedID && error && error->kind() == ProviderError::Kind::http && error->number() == 401)
        return ProviderRunner::signedOutMessage();
    // Servers echo a wrong key in their error text.
    return m_secrets.masked(::describe(failure));
}

QString ProviderRunner::signedOutMessage()
{
    return Language::pick(
        QStringLiteral("this computer was signed out of your Tavrenix account (usually because another computer signed in) — sign in again in Settings › Plan"),
        QStringLiteral("máy này đã bị ngắt khỏi tài khoản Tavrenix (thường do vừa đăng nhập ở máy khác) — đăng nhập lại ở Cài đặt › Gói"));
}

void ProviderRun::stopAttempt()
{
    m_firstPiece.stop();
    if (m_stream) {
        m_stream->cancel();
        // Deletion waits for the event loop because this can run inside the stream's own
        // completion callback.
        m_stream->deleteLater();
        m_stream = nullptr;
    }
}

void ProviderRun::finish(RunResult result)
{
    stopAttempt();
    // The handler is moved out and the members are cleared before the call, so inside it
    // isRunning() is already false and cancel() does nothing. A moved-from std::function has no
    // guaranteed state, hence the explicit nullptr.
    Done done = std::move(m_done);
    m_done = nullptr;
    m_onDelta = nullptr;
    if (done)
        done(std::move(result));
}
