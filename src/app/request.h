#pragma once

#include "input/capture.h"
#include "input/textaccess.h"
#include "model/preset.h"
#include "presentation/hudmodel.h"
#include "providers/providersconfig.h"
#include "providers/rewriterequest.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class HistoryStore;
class ProviderRun;
class ProviderRunner;

namespace input {
class TriggerEngine;
}
namespace platform {
class RegionGrab;
class TextRecognizer;
} // namespace platform
namespace presentation {
class Chime;
class HUD;
class StreamThrottle;
struct PreviewItem;
} // namespace presentation

namespace app {

class PipelineThread;

/// A HUD message with a title, a subtitle (empty for none) and a tone, and nothing else yet.
presentation::HUDModel hudMessage(QString title, QString subtitle, presentation::HUDModel::Tone tone);

/// What a request works with; everything is owned by the application shell and outlives the request.
struct RequestServices {
    input::TextAccessServices &textAccess;
    platform::RegionGrab &regionGrab;
    platform::TextRecognizer &recognizer;
    PipelineThread &pipeline;
    input::TriggerEngine &engine;
    ProviderRunner &runner;
    HistoryStore &history;
    presentation::Chime &chime;
    presentation::HUD &hud;
    /// Opens the result window: title, provider line, text, milliseconds since the request started.
    std::function<void(const QString &, const QString &, const QString &, qint64)> showInWindow;
    /// Puts a new result card on the stack.
    std::function<void(const presentation::PreviewItem &)> showCard;
    /// Opens the settings window at a tab.
    std::function<void(int tab)> openSettings;
};

/// The settings tab that helps with a failed request's message: the Plan tab for running out of credits or
/// being signed out, the Provider tab for a wrong or missing key; none for any other message, also one that
/// merely contains those.
std::optional<int> settingsTab(const QString &message, bool missingKey);

/// One run of a preset, from the captured text to the delivered result: the capture and the write-back run
/// on the pipeline thread, everything else on the main thread, resuming after each pipeline job. Escape
/// cancels it between the end of the capture and the end of the run. Emits `finished` once, at its end.
class Request final : public QObject {
    Q_OBJECT
public:
    Request(RequestServices &services, Preset preset, TextSource source, input::TextAccess::FocusSnapshot snapshot,
            std::vector<ProviderConfig> chain, QObject *parent = nullptr);
    ~Request() override;

    /// Starts the capture. Main thread.
    void start();

signals:
    void finished();

private:
    /// How the script or the provider chain ended.
    struct RunEnd {
        std::optional<RewriteOutcome> outcome;
        QString error;          // the user message when there is no outcome
        bool missingKey = false;
        bool cancelled = false;
    };
    enum class Stage { capturing, running, delivering };
    /// How writing the result back went.
    struct WriteResult {
        std::optional<input::CaptureMethod> method;
        QString note;
        std::optional<input::TextAccess::PartialWrite> partial;
    };

    bool hasScript() const;
    void captureSelection();
    void captureRegion();
    void captured(std::optional<input::Capture> capture, const input::CaptureDiagnostics &diagnostics,
                  bool regionCancelled);
    void prepare();
    void runScript();
    void runChain();
    void cancel();
    void ran(const RunEnd &end);
    void deliver(const RewriteOutcome &outcome);
    void replace(const RewriteOutcome &outcome);
    void replaceInSameWindow(const RewriteOutcome &outcome);
    void copyBecauseMoved(const RewriteOutcome &outcome);
    void written(const RewriteOutcome &outcome, const WriteResult &result, qint64 writeMs);
    static presentation::HUDModel writeFailure(const std::optional<input::TextAccess::PartialWrite> &partial);
    void copyToClipboard(const RewriteOutcome &outcome);
    void reportFailure(const QString &message, bool missingKey = false);
    QList<QPair<QString, QString>> resultRows(const RewriteOutcome &outcome) const;
    void end();

    RequestServices &m_services;
    const Preset m_preset;
    const TextSource m_source;
    const input::TextAccess::FocusSnapshot m_snapshot;
    const std::vector<ProviderConfig> m_chain;

    Stage m_stage = Stage::capturing;
    bool m_cancelled = false;
    QElapsedTimer m_started;
    QElapsedTimer m_requestStarted;
    qint64 m_captureMs = 0;
    std::optional<input::Capture> m_capture;
    input::CaptureDiagnostics m_diagnostics;
    /// Why the original could not be saved to the history before it was replaced; empty when it was.
    QString m_historyFailure;
    /// Written by the delta callback, read once the run has ended.
    std::shared_ptr<std::atomic<qint64>> m_firstTokenMs = std::make_shared<std::atomic<qint64>>(0);
    std::unique_ptr<presentation::StreamThrottle> m_throttle;
    std::unique_ptr<ProviderRun> m_run; // after everything its callbacks use, so that it goes first
};

} // namespace app
