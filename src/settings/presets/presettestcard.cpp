/*
 * Runs a preset on a sample text and shows the streamed answer, the script's console lines with
 * its result, or the failure. run() gives each run a new m_runID and passes it to runScript() or
 * runChain(), whose reports carry it back to finish(); a report whose id is no longer current is
 * dropped. m_running, m_failed and m_outputText hold the state, and refresh() derives the button
 * and the output area from them, so a change to one of them has to be followed by refresh().
 */
#include "presettestcard.h"

#include "design/codeeditor.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "model/language.h"
#include "providers/presetrequest.h"
#include "providers/providerrunner.h"
#include "script/scriptrunner.h"
#include "settings/listpieces.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace settings {

using namespace design;

namespace {

constexpr int cardWidth = 420;
constexpr int cardInset = 14;
constexpr int sampleHeight = 110;
constexpr int outputHeight = 180;
constexpr int outputInset = 8;
constexpr qreal outputRadius = 8;

/// The rounded box behind the output: `Palette::raised`, its border `Palette::warn` after a failure.
class OutputFrame : public QWidget {
public:
    using QWidget::QWidget;
    void setWarning(bool warning)
    {
        m_warning = warning;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedRect(painter, rect(), outputRadius, Palette::raised.in(this),
                         (m_warning ? Palette::warn : Palette::line).in(this), 1);
    }

private:
    bool m_warning = false;
};

} // namespace

// The preset and the providers are copied into const members, so a run keeps to the values the
// card was opened with. m_sample is a reference: typing in the editor changes the caller's string
// directly.
PresetTestCard::PresetTestCard(const Preset &preset, const ProvidersConfig &providers, QString &sample,
                               const ProviderRunner *runner, QWidget *parent)
    : QWidget(parent), m_preset(preset), m_providers(providers), m_sample(sample), m_runner(runner),
      m_scriptDeadline(script::ScriptRunner::timeLimit)
{
    setFixedWidth(cardWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(cardInset, cardInset, cardInset, cardInset);
    column->setSpacing(10);

    const QString caption = Language::pick("Sample text", "Text mẫu");
    column->addWidget(new Eyebrow(caption));
    m_sampleEditor = new CodeEditor(sampleHeight, false);
    m_sampleEditor->setAccessibleName(caption);
    m_sampleEditor->textEdit()->setAccessibleName(caption);
    // The editor is filled before textChanged is connected: the handler calls refresh(), which
    // uses m_button, m_output and m_outputFrame, and none of them exists yet.
    m_sampleEditor->setText(m_sample);
    connect(m_sampleEditor, &CodeEditor::textChanged, this, [this](const QString &text) {
        m_sample = text;
        refresh();
    });
    column->addWidget(m_sampleEditor);

    auto *row = new QHBoxLayout;
    m_chain = new TextLabel(chainLabelText(m_preset, m_providers), Palette::faint, uiFont(11));
    m_chain->setTextFormat(Qt::PlainText);
    // With its width hint ignored, a long chain label is cut short instead of pushing against the
    // button in a card of fixed width.
    m_chain->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_chain, 1, Qt::AlignVCenter);
    m_button = new MiniButton(Language::pick("Test", "Chạy thử"), QStringLiteral("play.fill"));
    connect(m_button, &QAbstractButton::clicked, this, [this] { m_running ? cancel() : run(); });
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    column->addLayout(row);

    auto *frame = new OutputFrame;
    m_outputFrame = frame;
    frame->setFixedHeight(outputHeight);
    auto *frameLayout = new QVBoxLayout(frame);
    // This margin of 1 keeps the content off the border that OutputFrame paints. The label adds
    // outputInset - 1 = 7 of its own, so the text starts 8 from the frame's edge.
    frameLayout->setContentsMargins(1, 1, 1, 1);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_output = new TextLabel(QString(), Palette::faint, uiFont(11, QFont::Normal, FontDesign::monospaced));
    m_output->setTextFormat(Qt::PlainText);
    m_output->setWordWrap(true);
    m_output->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_output->setContentsMargins(outputInset - 1, outputInset - 1, outputInset - 1, outputInset - 1);
    // Read by what it shows, as any label; what it is comes after.
    m_output->setAccessibleDescription(Language::pick("Output", "Kết quả"));
    scroll->setWidget(m_output);
    // The scroll area gives its content a background; the rounded box behind shows through instead.
    m_output->setAutoFillBackground(false);
    frameLayout->addWidget(scroll);
    column->addWidget(frame);
    refresh();
}

// Closing the card stops its run; whatever that run still reports is dropped.
PresetTestCard::~PresetTestCard()
{
    // The id moves on first, so that finish() and the streaming handler ignore whatever is
    // reported while the run is being stopped below.
    ++m_runID;
    if (m_stopScript)
        m_stopScript();
    m_providerRun.reset();
}

QString PresetTestCard::chainLabelText(const Preset &preset, const ProvidersConfig &providers)
{
    if (preset.script && !preset.script->isEmpty())
        return QStringLiteral("JavaScript");
    QStringList names;
    for (const ProviderConfig &row : providers.resolve(preset.providerChain))
        names << (row.name.isEmpty() ? row.id : row.name);
    return names.join(QStringLiteral(" → "));
}

bool PresetTestCard::isScript() const
{
    return m_preset.script && !m_preset.script->isEmpty();
}

QString PresetTestCard::outputText() const
{
    // Partial text wins over the placeholder, so the "running…" text gives way as soon as the
    // first non-empty piece arrives.
    if (!m_outputText.isEmpty())
        return m_outputText;
    return m_running ? Language::pick("running…", "đang chạy…") : QString();
}

void PresetTestCard::run()
{
    if (m_running || m_sample.trimmed().isEmpty())
        return;
    m_outputText.clear();
    m_failed = false;
    // The state is set before the run starts because runChain() can finish within the call, as it
    // does without a runner. Set afterwards, m_running would stay true with nothing left to clear
    // it.
    m_running = true;
    const quint64 id = ++m_runID;
    refresh();
    if (isScript())
        runScript(id);
    else
        runChain(id);
}

void PresetTestCard::cancel()
{
    if (!m_running)
        return;
    if (m_providerRun) {
        // Reports Cancelled before it returns, which ends the run below.
        m_providerRun->cancel();
        return;
    }
    // A stopped script ends at once; its late completion belongs to a run that is over.
    ++m_runID;
    // The function is moved out of the member before it is called, so m_stopScript is already
    // empty while the stop runs.
    if (m_stopScript)
        std::exchange(m_stopScript, {})();
    m_running = false;
    refresh();
}

void PresetTestCard::runScript(quint64 id)
{
    const script::ScriptRunner::Env env{QStringLiteral("app.tavrenix"), QStringLiteral("Tavrenix"),
                                        QStringLiteral("selection"), m_preset.name};
    // The log is shared by the line handler and the completion handler, so it lives as long as
    // either of them, even after the card is gone.
    auto log = std::make_shared<script::ScriptLog>();
    QPointer<PresetTestCard> self(this);
    m_stopScript = script::ScriptRunner::start(
        *m_preset.script, m_sample, env, [log](const QString &line) { log->append(line); },
        // Called on a thread of the runner: the card is only looked at back on the main thread.
        [self, id, log](const Result<QString> &result) {
            // The context is the application object, not the card, so the call is queued to the
            // main thread without using the card from the runner's thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, id, log, result] {
                    if (!self)
                        return;
                    // Console lines come first and the result or the error last: the lines "a" and
                    // "b" with the result "c" show as three lines, a, b, c.
                    QStringList lines = log->lines();
                    lines << (result ? result.value() : result.error());
                    self->finish(id, lines.join(QLatin1Char('\n')), !result);
                },
                Qt::QueuedConnection);
        },
        m_scriptDeadline);
}

void PresetTestCard::runChain(quint64 id)
{
    const std::vector<ProviderConfig> chain = m_providers.resolve(m_preset.providerChain);
    if (!m_runner) {
        finish(id, ProviderError::noProviders().errorDescription(), true);
        return;
    }
    auto onDelta = [this, id](const QString &piece) {
        if (id != m_runID)
            return;
        m_outputText += piece;
        refresh();
    };
    m_providerRun = m_runner->run(presetRequest(m_preset, m_sample), chain, onDelta, [this, id](RunResult result) {
        // The run must not be destroyed from inside its own report.
        if (m_providerRun)
            m_providerRun.release()->deleteLater();
        // A finished answer or an error message replaces the pieces streamed so far. A cancelled
        // run falls to the last branch, which keeps those pieces on show and does not count as a
        // failure.
        if (auto *outcome = std::get_if<RewriteOutcome>(&result))
            finish(id, outcome->text, false);
        else if (auto *error = std::get_if<ProviderError>(&result))
            finish(id, error->errorDescription(), true);
        else
            finish(id, m_outputText, false);
    });
}

void PresetTestCard::finish(quint64 id, const QString &output, bool failed)
{
    if (id != m_runID)
        return;
    m_stopScript = {};
    m_outputText = output;
    m_failed = failed;
    m_running = false;
    refresh();
}

void PresetTestCard::refresh()
{
    m_button->setText(m_running ? Language::pick("Cancel", "Huỷ") : Language::pick("Test", "Chạy thử"));
    m_button->setAccessibleName(m_button->text());
    m_button->setSymbol(m_running ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"));
    // A running test can still be cancelled after the sample has been emptied; a new one needs
    // more than white space, which run() checks as well.
    m_button->setEnabled(m_running || !m_sample.trimmed().isEmpty());
    m_output->setText(outputText());
    m_output->setColor(m_failed ? Palette::warn : m_outputText.isEmpty() ? Palette::faint : Palette::ink);
    // The member is a plain QWidget pointer because OutputFrame is local to this source file. The
    // cast relies on the constructor storing an OutputFrame there.
    static_cast<OutputFrame *>(m_outputFrame)->setWarning(m_failed);
}

} // namespace settings
