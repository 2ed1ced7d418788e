#pragma once

#include "chatstream.h"
#include "providererror.h"
#include "providersconfig.h"
#include "rewriterequest.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <variant>
#include <vector>

class QNetworkAccessManager;
class Secrets;

/// The caller cancelled the run.
struct Cancelled {
    bool operator==(const Cancelled &) const = default;
};

/// How a run ended: the outcome, the error to show (its description is the user message), or cancelled.
using RunResult = std::variant<RewriteOutcome, ProviderError, Cancelled>;

/// The deadlines of one attempt; tests shorten them.
struct StreamDeadlines {
    /// Each attempt must pass on its first piece of text within this time, or the next row is tried.
    std::chrono::milliseconds firstPiece{15000};
    /// The longest wait for the response or for more of its body.
    std::chrono::milliseconds idle{120000};
};

/// Sends a rewrite request through a chain of provider rows, in order, and reports the first complete
/// answer. A row is left for the next one only while no text has reached the caller; once the first piece
/// is passed on, the attempt is committed and its failure ends the run. Event-driven on the thread that owns
/// it and the network manager; never blocks. One run at a time.
class ProviderRunner : public QObject {
    Q_OBJECT
public:
    /// What a 401 from the managed gateway row means: this computer was signed out of the account.
    static QString signedOutMessage();
    using Done = std::function<void(RunResult)>;

    ProviderRunner(QNetworkAccessManager &network, const Secrets &secrets, StreamDeadlines deadlines = {},
                   QObject *parent = nullptr);
    ~ProviderRunner() override;

    /// Starts a run (cancelling one in progress). `onDelta` gets the pieces of the attempt that answers or
    /// breaks mid-stream; `done` is called once, later, on this thread.
    void run(const RewriteRequest &request, std::vector<ProviderConfig> chain, DeltaHandler onDelta, Done done);
    /// Ends the run at once: its `done` gets Cancelled before this returns, and no further row is tried.
    void cancel();
    bool isRunning() const { return static_cast<bool>(m_done); }

private:
    /// Runs `step` from the event loop, unless another run has started by then.
    void later(std::function<void()> step);
    void startAttempt();
    void attemptFailed(const RequestFailure &failure);
    void finish(RunResult result);
    void stopAttempt();
    QString describe(const RequestFailure &failure, const ProviderConfig &row) const;

    QNetworkAccessManager &m_network;
    const Secrets &m_secrets;
    StreamDeadlines m_deadlines;

    RewriteRequest m_request;
    std::vector<ProviderConfig> m_chain;
    DeltaHandler m_onDelta;
    Done m_done;
    size_t m_index = 0;
    quint64 m_generation = 0;
    QStringList m_failures;
    bool m_pieceArrived = false;
    QPointer<ChatStream> m_stream;
    QTimer m_firstPiece;
};
