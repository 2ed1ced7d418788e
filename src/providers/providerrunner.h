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
#include <memory>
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

/// One rewrite request sent through a chain of provider rows, in order, reporting the first complete
/// answer. A row is left for the next one only while no text has reached the caller; once the first piece
/// is passed on, the attempt is committed and its failure ends the run. Event-driven on the thread that
/// owns it and the network manager; never blocks. Made by ProviderRunner::run and owned by its caller;
/// destroying it stops the run without reporting (not from inside its own `done`: use deleteLater there).
class ProviderRun : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(RunResult)>;

    ~ProviderRun() override;

    /// Ends the run at once: its `done` gets Cancelled before this returns, and no further row is tried.
    void cancel();
    bool isRunning() const { return static_cast<bool>(m_done); }

private:
    friend class ProviderRunner;
    ProviderRun(QNetworkAccessManager &network, const Secrets &secrets, StreamDeadlines deadlines,
                const RewriteRequest &request, std::vector<ProviderConfig> chain, DeltaHandler onDelta, Done done);

    /// Runs `step` from the event loop, unless the run has ended by then.
    void later(std::function<void()> step);
    void startAttempt();
    void attemptFailed(const RequestFailure &failure);
    void finish(RunResult result);
    void stopAttempt();
    QString describe(const RequestFailure &failure, const ProviderConfig &row) const;

    QNetworkAccessManager &m_network;
    const Secrets &m_secrets;
    const StreamDeadlines m_deadlines;
    const RewriteRequest m_request;
    const std::vector<ProviderConfig> m_chain;
    DeltaHandler m_onDelta;
    Done m_done;
    size_t m_index = 0;
    QStringList m_failures;
    bool m_pieceArrived = false;
    QPointer<ChatStream> m_stream;
    QTimer m_firstPiece;
};

/// Starts provider runs. Holds nothing of a run: runs are independent of one another, and starting one
/// never touches another.
class ProviderRunner {
public:
    ProviderRunner(QNetworkAccessManager &network, const Secrets &secrets, StreamDeadlines deadlines = {});

    /// What a 401 from the managed gateway row means: this computer was signed out of the account.
    static QString signedOutMessage();

    /// Starts a run of `request` through `chain`. `onDelta` gets the pieces of the attempt that answers or
    /// breaks mid-stream; `done` is called once, later, on this thread, unless the run is destroyed first.
    std::unique_ptr<ProviderRun> run(const RewriteRequest &request, std::vector<ProviderConfig> chain,
                                     DeltaHandler onDelta, ProviderRun::Done done) const;

private:
    QNetworkAccessManager &m_network;
    const Secrets &m_secrets;
    StreamDeadlines m_deadlines;
};
