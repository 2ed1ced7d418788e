#include "app/request.h"

#include "app/pipelinethread.h"
#include "providers/presetrequest.h"
#include "app/texts.h"
#include "input/screentext.h"
#include "input/triggerengine.h"
#include "model/graphemes.h"
#include "model/historystore.h"
#include "model/keynames.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/clipboard.h"
#include "platform/log.h"
#include "presentation/chime.h"
#include "presentation/hud.h"
#include "presentation/previewitem.h"
#include "presentation/streamthrottle.h"
#include "providers/providerrunner.h"
#include "script/scriptrunner.h"
#include "settings/settingsnav.h"

#include <QCoreApplication>
#include <QPointer>

namespace app {

using namespace std::chrono_literals;
using input::Capture;
using input::CaptureDiagnostics;
using input::CaptureMethod;
using presentation::Chime;
using presentation::HUDModel;
namespace TextAccess = input::TextAccess;

namespace {

constexpr auto throttleInterval = 50ms;
constexpr int subtitleLength = 120;
constexpr quint16 vKey = 9;
/// The largest answer delivered, in UTF-8 bytes.
constexpr qsizetype maxAnswerBytes = qsizetype(1) << 20;

QString pasteKeys() { return KeyNames::combination({ModifierKind::control}, vKey); }

QList<QPair<QString, QString>> toRows(const std::vector<std::pair<QString, QString>> &rows)
{
    QList<QPair<QString, QString>> list;
    for (const auto &[label, value] : rows)
        list.append({label, value});
    return list;
}

} // namespace

HUDModel hudMessage(QString title, QString subtitle, HUDModel::Tone tone)
{
    HUDModel model;
    model.title = std::move(title);
    model.subtitle = std::move(subtitle);
    model.tone = tone;
    return model;
}

Request::Request(RequestServices &services, Preset preset, TextSource source, TextAccess::FocusSnapshot snapshot,
                 std::vector<ProviderConfig> chain, QObject *parent)
    : QObject(parent)
    , m_services(services)
    , m_preset(std::move(preset))
    , m_source(source)
    , m_snapshot(std::move(snapshot))
    , m_chain(std::move(chain))
{
}

// Leaving while the chain still streams (the application quits): the run stops without reporting.
Request::~Request() = default;

bool Request::hasScript() const
{
    return m_preset.script && !m_preset.script->isEmpty();
}

void Request::start()
{
    m_started.start();
    if (m_source == TextSource::ocr) {
        // The leader hint goes away before the region is dragged.
        m_services.hud.hide();
        captureRegion();
    } else {
        captureSelection();
    }
}

void Request::captureSelection()
{
    auto &textAccess = m_services.textAccess;
    const auto snapshot = m_snapshot;
    const bool skipAX = m_preset.forceClipboard;
    m_services.pipeline.post(
        this,
        [&textAccess, snapshot, skipAX] {
            CaptureDiagnostics diagnostics;
            auto capture = TextAccess::readSelection(textAccess, snapshot, skipAX, diagnostics);
            if (snapshot.app && capture)
                capture->windowTitle = TextAccess::focusedWindowTitle(textAccess, snapshot.app->pid);
            return std::make_pair(capture, diagnostics);
        },
        [this](std::pair<std::optional<Capture>, CaptureDiagnostics> result) {
            captured(std::move(result.first), result.second, false);
        });
}

void Request::captureRegion()
{
    struct RegionRead {
        std::optional<Capture> capture;
        CaptureDiagnostics diagnostics;
        bool cancelled = false;
    };
    auto &textAccess = m_services.textAccess;
    auto &grab = m_services.regionGrab;
    auto &recognizer = m_services.recognizer;
    const auto app = m_snapshot.app;
    m_services.pipeline.post(
        this,
        [&textAccess, &grab, &recognizer, app] {
            QElapsedTimer timer;
            timer.start();
            RegionRead read;
            read.diagnostics.source = TextSource::ocr;
            read.diagnostics.appName = app && app->name ? *app->name : QStringLiteral("?");
            read.diagnostics.bundleID = app && app->bundleID ? *app->bundleID : QStringLiteral("?");
            read.diagnostics.secureInput = false; // X11 has no secure keyboard entry
            const auto outcome = input::ScreenText::selectRegionAndRecognize(
                grab, recognizer, [&textAccess] { return TextAccess::waitForModifiersClear(textAccess); });
            read.diagnostics.totalMs = timer.elapsed();
            read.diagnostics.ocr = input::ScreenText::describe(outcome);
            switch (outcome.kind) {
            case input::ScreenText::Outcome::text: {
                Capture capture;
                capture.text = outcome.value;
                capture.method = CaptureMethod::ocr;
                capture.bundleID = app ? app->bundleID : std::nullopt;
                capture.appName = app ? app->name : std::nullopt;
                read.capture = capture;
                break;
            }
            case input::ScreenText::Outcome::failed:
                break;
            case input::ScreenText::Outcome::cancelled:
                read.cancelled = true;
                break;
            }
            return read;
        },
        [this](RegionRead read) { captured(std::move(read.capture), read.diagnostics, read.cancelled); });
}

void Request::captured(std::optional<Capture> capture, const CaptureDiagnostics &diagnostics, bool regionCancelled)
{
    m_diagnostics = diagnostics;
    if (!capture && regionCancelled) {
        m_services.hud.hide();
        end();
        return;
    }
    if (!capture) {
        m_services.chime.play(Chime::Sound::failure);
        HUDModel model;
        if (m_source == TextSource::ocr) {
            model = hudMessage(Language::pick(QStringLiteral("Could not read the selected region"),
                                           QStringLiteral("Không đọc được vùng đã chọn")),
                            Language::pick(QStringLiteral("OCR returned no text."),
                                           QStringLiteral("OCR không trả về text nào.")),
                            HUDModel::Tone::failure);
        } else {
            const QString title =
                Language::pick(QStringLiteral("Could not read the selection"), QStringLiteral("Không đọc được vùng chọn"));
            model = hudMessage(title,
                            diagnostics.secureInput
                                ? Language::pick(QStringLiteral("A password field is open, which blocks copying — close "
                                                                "it and try again."),
                                                 QStringLiteral("Đang có một ô mật khẩu mở nên không copy được — đóng "
                                                                "nó rồi thử lại."))
                                : Language::pick(QStringLiteral("Select the text you want to change, then press the "
                                                                "shortcut again."),
                                                 QStringLiteral("Bôi đen đoạn văn cần xử lý rồi bấm lại phím tắt.")),
                            HUDModel::Tone::failure);
        }
        model.diagnostics = toRows(diagnostics.rows());
        m_services.hud.show(model, 10s);
        end();
        return;
    }
    m_capture = std::move(capture);
    prepare();
}

void Request::prepare()
{
    m_captureMs = m_started.elapsed();
    m_stage = Stage::running;
    // Queued: the engine is still inside its own call of this handler when the user presses Escape.
    QPointer<Request> self(this);
    m_services.engine.setCancelHandler([self] {
        if (self)
            QMetaObject::invokeMethod(
                self.data(), [self] { if (self) self->cancel(); }, Qt::QueuedConnection);
    });

    HUDModel model = hudMessage(m_preset.name,
                             hasScript() ? Language::pick(QStringLiteral("running…"), QStringLiteral("đang chạy…"))
                                         : Language::pick(QStringLiteral("Writing… · Esc to cancel"),
                                                          QStringLiteral("Đang viết… · Esc để huỷ")),
                             HUDModel::Tone::neutral);
    model.streaming = QString();
    m_services.hud.show(model);

    m_requestStarted.start();
    m_firstTokenMs->store(0);
    m_throttle = std::make_unique<presentation::StreamThrottle>(throttleInterval, m_services.hud.state());
    if (hasScript())
        runScript();
    else
        runChain();
}

void Request::runScript()
{
    const script::ScriptRunner::Env env{m_diagnostics.bundleID, m_diagnostics.appName, TextSources::name(m_source),
                                        m_preset.name};
    QPointer<Request> self(this);
    script::ScriptRunner::start(*m_preset.script, m_capture->text, env, {}, [self](const Result<QString> &result) {
        RunEnd end;
        if (result.has_value())
            end.outcome = RewriteOutcome{result.value(), QStringLiteral("script"), QStringLiteral("javascriptcore"), {}};
        else
            end.error = result.error();
        // The script's thread: the request, which may be gone by then, is looked at on the main thread only.
        QMetaObject::invokeMethod(
            qApp, [self, end] { if (self) self->ran(end); }, Qt::QueuedConnection);
    });
}

void Request::runChain()
{
    const RewriteRequest request = presetRequest(m_preset, m_capture->text);

    auto firstTokenMs = m_firstTokenMs;
    auto *throttle = m_throttle.get();
    const QElapsedTimer requestStarted = m_requestStarted;
    m_run = m_services.runner.run(
        request, m_chain,
        [firstTokenMs, throttle, requestStarted](const QString &piece) {
            qint64 none = 0;
            firstTokenMs->compare_exchange_strong(none, requestStarted.elapsed());
            throttle->append(piece);
        },
        [this](RunResult result) {
            RunEnd end;
            if (auto *outcome = std::get_if<RewriteOutcome>(&result))
                end.outcome = *outcome;
            else if (auto *error = std::get_if<ProviderError>(&result)) {
                end.error = error->errorDescription();
                end.missingKey = error->kind() == ProviderError::Kind::missingKey;
            }
            else
                end.cancelled = true;
            ran(end);
        });
}

void Request::cancel()
{
    if (m_stage != Stage::running || m_cancelled)
        return;
    m_cancelled = true;
    // A script cannot be interrupted: it runs on, and its result is dropped when it ends.
    if (m_run)
        m_run->cancel();
}

void Request::ran(const RunEnd &end)
{
    if (m_stage != Stage::running)
        return;
    m_stage = Stage::delivering;
    m_throttle->stop();
    if (m_cancelled || end.cancelled) {
        m_services.hud.show(hudMessage(m_preset.name,
                                    Language::pick(QStringLiteral("Cancelled — your document is unchanged"),
                                                   QStringLiteral("Đã huỷ — tài liệu giữ nguyên")),
                                    HUDModel::Tone::neutral),
                            2s);
        this->end();
        return;
    }
    m_services.engine.setCancelHandler({});
    if (!end.outcome) {
        reportFailure(end.error, end.missingKey);
        return;
    }
    // Checked before anything is written: a field, a card or the clipboard would take only part of it, or
    // stall the desktop taking it all.
    const qsizetype bytes = end.outcome->text.toUtf8().size();
    if (bytes > maxAnswerBytes) {
        const QLocale numbers = Language::locale();
        reportFailure(Language::pick(QStringLiteral("the answer is too long (%1 MB; a result may hold %2 MB) — select "
                                                    "a shorter part and try again"),
                                     QStringLiteral("kết quả quá dài (%1 MB; tối đa %2 MB) — chọn đoạn ngắn hơn rồi thử lại"))
                          .arg(numbers.toString(double(bytes) / (1 << 20), 'f', 1), numbers.toString(maxAnswerBytes >> 20)),
                      false);
        return;
    }
    deliver(*end.outcome);
}

QList<QPair<QString, QString>> Request::resultRows(const RewriteOutcome &outcome) const
{
    QList<QPair<QString, QString>> rows;
    if (!outcome.failures.isEmpty())
        rows.append({Language::pick(QStringLiteral("fell back"), QStringLiteral("đã fallback")),
                     outcome.failures.join(QStringLiteral(" · "))});
    rows.append({QStringLiteral("app"), m_diagnostics.appName});
    rows.append({QStringLiteral("provider"), outcome.providerID + QStringLiteral(" · ") + outcome.model});
    rows.append({QStringLiteral("model"), L::modelTiming(m_requestStarted.elapsed(), m_firstTokenMs->load())});
    return rows;
}

void Request::deliver(const RewriteOutcome &outcome)
{
    OutputMode::Value mode = m_preset.output;
    // Text read from the screen has no place to go back to.
    if (m_capture->method == CaptureMethod::ocr && mode == OutputMode::replace)
        mode = OutputMode::preview;
    switch (mode) {
    case OutputMode::clipboard:
        copyToClipboard(outcome);
        end();
        return;
    case OutputMode::window:
        m_services.chime.play(Chime::Sound::success);
        m_services.hud.hide();
        m_services.showInWindow(m_preset.name, outcome.providerID + QStringLiteral(" · ") + outcome.model,
                                outcome.text, m_started.elapsed());
        end();
        return;
    case OutputMode::preview:
        m_services.chime.play(Chime::Sound::success);
        m_services.hud.hide();
        m_services.showCard(presentation::PreviewItem{QUuid::createUuid(), m_preset.name, outcome.providerID,
                                                      outcome.text, m_started.elapsed()});
        end();
        return;
    case OutputMode::replace:
        replace(outcome);
        return;
    }
}

void Request::copyToClipboard(const RewriteOutcome &outcome)
{
    m_services.chime.play(Chime::Sound::success);
    m_services.textAccess.clipboard.setText(outcome.text);
    HUDModel model = hudMessage(L::copiedResult(m_preset.name), Graphemes::first(outcome.text, subtitleLength),
                             HUDModel::Tone::success);
    model.diagnostics = resultRows(outcome);
    m_services.hud.show(model, 4s);
}

void Request::replace(const RewriteOutcome &outcome)
{
    const auto front = m_services.textAccess.frontmost.frontmost();
    const bool sameApp = front && front->bundleID ? m_capture->bundleID == front->bundleID : !m_capture->bundleID;
    if (!sameApp) {
        copyBecauseMoved(outcome);
        return;
    }
    if (!front || !m_capture->windowTitle) {
        replaceInSameWindow(outcome);
        return;
    }
    auto &textAccess = m_services.textAccess;
    const qint64 pid = front->pid;
    m_services.pipeline.post(
        this, [&textAccess, pid] { return TextAccess::focusedWindowTitle(textAccess, pid); },
        [this, outcome](std::optional<QString> title) {
            // A title that cannot be read now counts as the same window.
            if (title && *title != *m_capture->windowTitle)
                copyBecauseMoved(outcome);
            else
                replaceInSameWindow(outcome);
        });
}

void Request::copyBecauseMoved(const RewriteOutcome &outcome)
{
    m_services.chime.play(Chime::Sound::success);
    m_services.textAccess.clipboard.setText(outcome.text);
    HUDModel model = hudMessage(L::copiedResult(m_preset.name), Graphemes::first(outcome.text, subtitleLength),
                             HUDModel::Tone::success);
    model.rows.append({Language::pick(QStringLiteral("write"), QStringLiteral("ghi")),
                       Language::pick(QStringLiteral("you switched to another app, so nothing was pasted — press %1 "
                                                     "where you want it"),
                                      QStringLiteral("bạn đã chuyển sang app khác nên chưa dán — bấm %1 ở đúng chỗ"))
                           .arg(pasteKeys())});
    model.diagnostics = resultRows(outcome);
    m_services.hud.show(model, 6s);
    end();
}

void Request::replaceInSameWindow(const RewriteOutcome &outcome)
{
    // Recorded before the write, and kept when the write fails: the original is never lost. When the history
    // cannot be saved the replace still goes ahead (the application's own undo remains) and the result says so.
    m_historyFailure = m_services.history.record(m_preset.name, m_capture->text).error();
    auto &textAccess = m_services.textAccess;
    const Capture capture = *m_capture;
    const QString text = outcome.text;
    QElapsedTimer writing;
    writing.start();
    m_services.pipeline.post(
        this,
        [&textAccess, capture, text] {
            WriteResult result;
            result.method = TextAccess::replaceSelection(textAccess, capture, text, result.note, &result.partial);
            return result;
        },
        [this, outcome, writing](const WriteResult &result) { written(outcome, result, writing.elapsed()); });
}

void Request::written(const RewriteOutcome &outcome, const WriteResult &result, qint64 writeMs)
{
    const std::optional<CaptureMethod> &method = result.method;
    const QString &note = result.note;
    auto diagnostics = resultRows(outcome);
    diagnostics.append({Language::pick(QStringLiteral("read/write"), QStringLiteral("đọc/ghi")),
                        input::displayName(m_capture->method) + QStringLiteral(" → ")
                            + (method ? input::displayName(*method)
                                      : Language::pick(QStringLiteral("failed"), QStringLiteral("hỏng")))});
    diagnostics.append({Language::pick(QStringLiteral("read"), QStringLiteral("đọc")),
                        QString::number(m_captureMs) + QStringLiteral(" ms")});
    diagnostics.append({Language::pick(QStringLiteral("write"), QStringLiteral("ghi")),
                        QString::number(writeMs) + QStringLiteral(" ms — ") + note});

    if (!method) {
        platform::log(QStringLiteral("ghi lại thất bại — app=%1 read=%2 note=%3")
                          .arg(m_diagnostics.bundleID, input::rawValue(m_capture->method), note));
        m_services.textAccess.clipboard.setText(outcome.text);
        m_services.chime.play(Chime::Sound::failure);
        HUDModel model = writeFailure(result.partial);
        model.diagnostics = diagnostics;
        m_services.hud.show(model, 12s);
        end();
        return;
    }

    m_services.chime.play(Chime::Sound::success);
    HUDModel model =
        hudMessage(m_preset.name, Graphemes::first(outcome.text, subtitleLength), HUDModel::Tone::success);
    const QString undoKeys = KeyNames::combination({ModifierKind::control}, 6);
    if (m_capture->formatted)
        model.rows.append({Language::pick(QStringLiteral("formatting"), QStringLiteral("định dạng")),
                           Language::pick(QStringLiteral("bold, links and lists may be gone — %1 to undo"),
                                          QStringLiteral("chữ đậm, link, danh sách có thể đã mất — %1 để hoàn tác"))
                               .arg(undoKeys)});
    if (*method == CaptureMethod::clipboard)
        model.rows.append(
            {undoKeys, Language::pick(QStringLiteral("Undo if it's not right"), QStringLiteral("Hoàn tác nếu chưa ưng"))});
    if (!m_historyFailure.isEmpty())
        model.rows.append({Language::pick(QStringLiteral("history"), QStringLiteral("lịch sử")), m_historyFailure});
    model.diagnostics = diagnostics;
    m_services.hud.show(model, m_capture->formatted || !m_historyFailure.isEmpty() ? 8s : 5s);
    end();
}

HUDModel Request::writeFailure(const std::optional<TextAccess::PartialWrite> &partial)
{
    // The document changed: pasting on top of what is there would write the result a second time.
    const QString undoKeys = KeyNames::combination({ModifierKind::control}, 6);
    if (partial && partial->kept > 0)
        return hudMessage(
            Language::pick(QStringLiteral("Only part of the result fit in the field"),
                           QStringLiteral("Ô nhập chỉ chứa được một phần kết quả")),
            Language::pick(QStringLiteral("kept %1 of %2 characters; the whole result is on the clipboard"),
                           QStringLiteral("giữ được %1/%2 ký tự; toàn bộ kết quả đã ở trong clipboard"))
                .arg(Language::locale().toString(partial->kept), Language::locale().toString(partial->total)),
            HUDModel::Tone::failure);
    if (partial)
        return hudMessage(
            Language::pick(QStringLiteral("The document changed, but not into the result"),
                           QStringLiteral("Tài liệu đã thay đổi nhưng không thành kết quả")),
            Language::pick(QStringLiteral("Check it — %1 undoes the change. The result is on the clipboard."),
                           QStringLiteral("Hãy kiểm tra lại — %1 để hoàn tác. Kết quả đã ở trong clipboard."))
                .arg(undoKeys),
            HUDModel::Tone::failure);
    return hudMessage(Language::pick(QStringLiteral("Couldn't paste the result into the document"),
                                     QStringLiteral("Không dán được kết quả vào tài liệu")),
                      Language::pick(QStringLiteral("The result is on the clipboard — press %1 to paste it."),
                                     QStringLiteral("Đã copy kết quả — bấm %1 để tự dán."))
                          .arg(pasteKeys()),
                      HUDModel::Tone::failure);
}

std::optional<int> settingsTab(const QString &message, bool missingKey)
{
    if (message == ProviderError::http(402, {}).errorDescription() || message == ProviderRunner::signedOutMessage())
        return settings::SettingsNav::plan;
    if (message == ProviderError::http(401, {}).errorDescription() || missingKey)
        return settings::SettingsNav::provider;
    return std::nullopt;
}

void Request::reportFailure(const QString &messageText, bool missingKey)
{
    m_services.chime.play(Chime::Sound::failure);
    HUDModel model = hudMessage(hasScript() ? Language::pick(QStringLiteral("Script failed"), QStringLiteral("Script lỗi"))
                                         : Language::pick(QStringLiteral("The AI couldn't do that"),
                                                          QStringLiteral("AI chưa xử lý được")),
                             messageText, HUDModel::Tone::failure);
    model.rows.append({Language::pick(QStringLiteral("original"), QStringLiteral("bản gốc")),
                       Language::pick(QStringLiteral("still intact in the document"),
                                      QStringLiteral("vẫn còn nguyên trong tài liệu"))});
    QStringList ids;
    for (const auto &row : m_chain)
        ids << row.id;
    model.diagnostics.append(
        {QStringLiteral("provider"), hasScript() ? QStringLiteral("script") : ids.join(QStringLiteral(" → "))});
    if (const std::optional<int> tab = settingsTab(messageText, missingKey); tab && m_services.openSettings) {
        model.action = HUDModel::Action{Language::pick(QStringLiteral("Open Settings"), QStringLiteral("Mở Cài đặt")),
                                        [open = m_services.openSettings, tab = *tab] { open(tab); }};
    }
    m_services.hud.show(model, 10s);
    end();
}

void Request::end()
{
    m_services.engine.setCancelHandler({});
    emit finished();
}

} // namespace app
