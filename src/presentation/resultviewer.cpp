#include "presentation/resultviewer.h"

#include "design/palette.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/childprocess.h"
#include "platform/log.h"
#include "platform/programfile.h"
#include "presentation/hud.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QJsonObject>

namespace presentation {

using namespace std::chrono_literals;

namespace {

/// How long a viewer asked to end may take before it is killed.
constexpr auto stopGrace = 5s;

void showFailure(const QString &reason)
{
    HUDModel model;
    model.title = Language::pick(QStringLiteral("Couldn't show the result window"),
                                 QStringLiteral("Không hiện được cửa sổ kết quả"));
    model.subtitle = reason;
    model.tone = HUDModel::Tone::failure;
    HUD::shared().show(model, 10s);
}

} // namespace

ResultViewer &ResultViewer::shared()
{
    // Deliberately never destroyed: the viewer ends with us (see start()).
    static ResultViewer *instance = new ResultViewer(defaultProgram());
    return *instance;
}

QString ResultViewer::defaultProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tavrenix-viewer"));
}

ResultViewer::ResultViewer(QString program, std::chrono::milliseconds linger, QObject *parent)
    : QObject(parent), onFailure(showFailure), m_program(std::move(program))
{
    m_linger.setSingleShot(true);
    m_linger.setInterval(linger);
    connect(&m_linger, &QTimer::timeout, this, &ResultViewer::stop);
}

ResultViewer::~ResultViewer()
{
    if (m_process) {
        m_process->disconnect(this);
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(int(std::chrono::milliseconds(stopGrace).count())))
            m_process->kill();
        m_process->waitForFinished();
        delete m_process;
    }
}

void ResultViewer::show(const QString &title, const QString &provider, const QString &text, qint64 elapsedMs)
{
    const QByteArray frame = ViewerProtocol::encode({
        {QStringLiteral("type"), QStringLiteral("show")},
        {QStringLiteral("title"), title},
        {QStringLiteral("provider"), provider},
        {QStringLiteral("text"), text},
        {QStringLiteral("elapsedMs"), elapsedMs},
        {QStringLiteral("language"), Language::isEnglish() ? QStringLiteral("en") : QStringLiteral("vi")},
        {QStringLiteral("dark"), design::Palette::isDark(QGuiApplication::palette())},
    });
    if (frame.isEmpty()) {
        fail(Language::pick(QStringLiteral("The result is too large to show."),
                            QStringLiteral("Kết quả quá lớn để hiện.")));
        return;
    }
    m_linger.stop();
    // A viewer already asked to end takes no more results: the next one gets a new viewer.
    if (m_process && m_stopping) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished();
        m_process->deleteLater();
        m_process = nullptr;
    }
    if (!m_process) {
        // A viewer of another version is never started: once an update replaced this copy, only the viewer
        // already running goes on.
        if (platform::isProgramReplaced()) {
            fail(L::restartAfterUpdate());
            return;
        }
        start();
    }
    m_process->write(frame);
}

void ResultViewer::start()
{
    m_process = new QProcess(this);
    m_reader = {};
    m_stopping = false;
    m_process->setProgram(m_program);
    // It ends when its input ends, and is killed when we end anyway: a viewer stuck before it reads again
    // (or a tray process killed) must not leave it running. It keeps nothing that could be lost.
    platform::endWithStarter(*m_process);
    // Its diagnostics go where ours go; its standard output is the message channel.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef __SANITIZE_ADDRESS__
    // Checked builds only. The web engine deletes some of its own objects through a type of another size as
    // it shuts down, a check that AddressSanitizer cannot suppress by module: the viewer runs without it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString options = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (options.isEmpty() ? QString() : options + QLatin1Char(':')) + QStringLiteral("new_delete_type_mismatch=0"));
    m_process->setProcessEnvironment(environment);
#endif
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ResultViewer::readMessages);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finished(false);
    });
    connect(m_process, &QProcess::finished, this, [this](int exitCode, QProcess::ExitStatus status) {
        finished(m_stopping && status == QProcess::NormalExit && exitCode == 0);
    });
    m_process->start();
}

void ResultViewer::stop()
{
    if (!m_process || m_stopping)
        return;
    m_stopping = true;
    // The viewer ends when its input ends; one that hangs is killed.
    m_process->closeWriteChannel();
    QTimer::singleShot(stopGrace, m_process, [process = m_process] { process->kill(); });
}

void ResultViewer::readMessages()
{
    m_reader.append(m_process->readAllStandardOutput());
    while (const auto message = m_reader.next()) {
        const QString type = message->value(QStringLiteral("type")).toString();
        if (type == QLatin1String("copy")) {
            QClipboard *clipboard = QGuiApplication::clipboard();
            clipboard->clear();
            clipboard->setText(message->value(QStringLiteral("text")).toString());
            emit copied();
        } else if (type == QLatin1String("closed")) {
            m_linger.start();
            emit windowClosed();
        }
    }
    if (m_reader.failed()) {
        platform::log(QStringLiteral("result viewer: unreadable message, stopping it"));
        m_process->kill();
    }
}

void ResultViewer::finished(bool expected)
{
    QProcess *process = std::exchange(m_process, nullptr);
    if (!process)
        return;
    process->disconnect(this);
    process->deleteLater();
    m_linger.stop();
    if (!expected) {
        platform::log(QStringLiteral("result viewer ended: ") + process->errorString());
        fail(Language::pick(QStringLiteral("The result viewer stopped unexpectedly."),
                            QStringLiteral("Trình xem kết quả dừng đột ngột.")));
    }
    emit ended();
}

void ResultViewer::fail(const QString &reason)
{
    if (onFailure)
        onFailure(reason);
}

} // namespace presentation
