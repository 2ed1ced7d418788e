#pragma once

#include "model/preset.h"
#include "providers/providersconfig.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class ProviderRun;
class ProviderRunner;


namespace design {
class CodeEditor;
class TextLabel;
} // namespace design

namespace settings {

class MiniButton;

/// Runs the preset being edited on a sample text inside the settings window: through the provider chain
/// (streaming, with its fallback) or the script runner, showing the answer, the console lines or the failure.
/// Nothing leaves the card: no other application, clipboard, HUD or history is touched. Closing the card or
/// cancelling stops the run; nothing of a stopped run is shown later.
class PresetTestCard : public QWidget {
    Q_OBJECT
public:
    /// `preset` and `providers` are copies of the edited values; `sample` is the editor's sample text, which
    /// outlives the card. Without a runner an AI preset's run fails with the empty-chain message.
    PresetTestCard(const Preset &preset, const ProvidersConfig &providers, QString &sample,
                   const ProviderRunner *runner, QWidget *parent = nullptr);
    ~PresetTestCard() override;

    /// The longest a script may run; tests shorten it.
    void setScriptDeadline(std::chrono::milliseconds deadline) { m_scriptDeadline = deadline; }

    /// The Test button's action.
    void run();
    /// The Cancel button's action.
    void cancel();

    bool isRunning() const { return m_running; }
    bool hasFailed() const { return m_failed; }
    /// What the output area shows now.
    QString outputText() const;

    design::CodeEditor *sampleEditor() const { return m_sampleEditor; }
    MiniButton *button() const { return m_button; }
    design::TextLabel *chainLabel() const { return m_chain; }

    /// What the card names as the thing that runs: "JavaScript", or the chain's rows joined by arrows.
    static QString chainLabelText(const Preset &preset, const ProvidersConfig &providers);

private:
    bool isScript() const;
    void runScript(quint64 id);
    void runChain(quint64 id);
    /// Ends run `id` with what the output shows; ignored when `id` is not the current run.
    void finish(quint64 id, const QString &output, bool failed);
    void refresh();

    const Preset m_preset;
    const ProvidersConfig m_providers;
    QString &m_sample;
    const ProviderRunner *m_runner;

    design::CodeEditor *m_sampleEditor;
    design::TextLabel *m_chain;
    MiniButton *m_button;
    QWidget *m_outputFrame;
    design::TextLabel *m_output;

    QString m_outputText;
    bool m_failed = false;
    bool m_running = false;
    /// Counts runs, so that whatever arrives for an earlier run is recognised and dropped.
    quint64 m_runID = 0;
    std::unique_ptr<ProviderRun> m_providerRun;
    std::function<void()> m_stopScript;
    std::chrono::milliseconds m_scriptDeadline;
};

} // namespace settings
