#include "app/singleinstance.h"

#include "platform/log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace app {

namespace {
using namespace std::chrono_literals;

constexpr int connectTimeoutMs = 1000;
// A copy that holds the lock may still be starting: how long a later launch keeps trying to reach it.
constexpr auto handOverDeadline = 5s;
constexpr unsigned long handOverRetryMs = 50;
// Every message is one short line (a link fits); a peer gets this long to send it.
constexpr qint64 maxLineLength = 4096;
constexpr int connectionLifetimeMs = 1000;
constexpr qsizetype maxOpenConnections = 8;
constexpr int reopenCooldownMs = 500;
const QByteArray reopenMessage = "reopen";
const QByteArray openVerb = "open";
// The running copy's answers: the message was taken, it was read and refused, or the copy holds too many
// connections to listen now. A hang-up without a word (the connection outlived its time before the copy got
// round to it) is not an answer: the launch tries again, as it does after "busy".
const QByteArray takenAnswer = "ok";
const QByteArray refusedAnswer = "refused";
const QByteArray busyAnswer = "busy";

// "open" and the link as given, with spaces, line breaks and anything outside ASCII percent-encoded (the
// letter case of its host is left as it was).
QByteArray messageFor(const QString &link)
{
    if (link.isEmpty())
        return reopenMessage;
    QByteArray message = openVerb + ' ';
    for (const char byte : link.toUtf8()) {
        if (byte > ' ' && byte < 0x7f)
            message += byte;
        else
            message += '%' + QByteArray::number(uchar(byte), 16).rightJustified(2, '0').toUpper();
    }
    return message;
}

// A message as a log line may show it: a link's query and fragment carry the sign-in token, so they stay out.
QString loggable(const QByteArray &message)
{
    if (!message.startsWith(openVerb + ' '))
        return QString::fromLatin1(message.left(80));
    const QUrl link(QString::fromLatin1(message.mid(openVerb.size() + 1)));
    return QString::fromLatin1(openVerb + ' ')
           + link.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString().left(80);
}
} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
    m_reopenCooldown.setSingleShot(true);
    m_reopenCooldown.setInterval(reopenCooldownMs);
    connect(&m_reopenCooldown, &QTimer::timeout, this, [this] {
        if (!m_reopenWaiting)
            return;
        m_reopenWaiting = false;
        requestReopen();
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
    if (m_lockFile >= 0)
        ::close(m_lockFile); // releases the lock
}

QString SingleInstance::socketPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("tavrenix.socket"));
}

QString SingleInstance::lockPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("tavrenix.lock"));
}

SingleInstance::HandOver SingleInstance::handOverToRunningCopy(const QString &link)
{
    // Close-on-exec: a program this copy starts must not keep the lock after it ends.
    m_lockFile = ::open(QFile::encodeName(lockPath()).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFile < 0)
        platform::log(QStringLiteral("không mở được file khoá %1").arg(lockPath()));
    const bool locked = m_lockFile >= 0 && ::flock(m_lockFile, LOCK_EX | LOCK_NB) == 0;
    if (m_lockFile >= 0 && !locked) {
        ::close(m_lockFile);
        m_lockFile = -1;
        const QByteArray message = messageFor(link);
        if (message.size() >= maxLineLength) {
            // The running copy would cut it off unheard.
            platform::log(QStringLiteral("yêu cầu quá dài cho bản đang chạy: ") + loggable(message));
            return HandOver::notTaken;
        }
        const QDeadlineTimer deadline(handOverDeadline);
        while (!deadline.hasExpired()) {
            QLocalSocket socket;
            socket.connectToServer(socketPath());
            if (socket.waitForConnected(connectTimeoutMs)) {
                socket.write(message + '\n');
                // The answer comes once the copy has read the line, or at once when it is busy.
                while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) {
                }
                const QByteArray answer = socket.readLine().trimmed();
                if (answer == takenAnswer)
                    return HandOver::taken;
                if (answer == refusedAnswer) {
                    platform::log(QStringLiteral("bản đang chạy không nhận yêu cầu: ") + loggable(message));
                    return HandOver::notTaken;
                }
            }
            QThread::msleep(handOverRetryMs);
        }
        platform::log(QStringLiteral("một bản khác đang chạy nhưng không trả lời"));
        return HandOver::notTaken;
    }
    // This copy holds the lock (or no lock can be had at all): whatever is left at the path belongs to a
    // copy that ended without cleaning up.
    const QString path = socketPath();
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path))
        platform::log(QStringLiteral("không mở được socket một phiên bản: ") + m_server.errorString());
    return HandOver::none;
}

void SingleInstance::receive()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        // The server is each connection's parent until the connection is deleted.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (m_server.findChildren<QLocalSocket *>().size() > maxOpenConnections) {
            answer(socket, busyAnswer);
            continue;
        }
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        socket->setReadBufferSize(maxLineLength);
        QTimer::singleShot(connectionLifetimeMs, socket, drop);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, drop] {
            // One short line per connection; a peer that sends more is cut off unheard.
            if (socket->canReadLine()) {
                answer(socket, dispatch(socket->readLine().chopped(1)) ? takenAnswer : refusedAnswer);
            } else if (socket->bytesAvailable() >= maxLineLength) {
                drop();
            }
        });
    }
}

void SingleInstance::answer(QLocalSocket *socket, const QByteArray &word)
{
    // Hanging up (rather than aborting) lets the answer reach the peer first; the socket then deletes itself.
    socket->disconnect(this);
    socket->write(word + '\n');
    socket->disconnectFromServer();
}

bool SingleInstance::dispatch(const QByteArray &line)
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = space < 0 ? line : line.left(space);
    const QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
    if (verb == reopenMessage && argument.isEmpty()) {
        requestReopen();
        return true;
    }
    if (verb == openVerb && !argument.isEmpty()) {
        const QString link = QString::fromLatin1(argument);
        const QUrl parsed(link, QUrl::StrictMode);
        if (parsed.isValid() && !parsed.scheme().isEmpty() && onOpen)
            return onOpen(link);
    }
    // Anything else is not one of our messages and is refused.
    return false;
}

void SingleInstance::requestReopen()
{
    if (m_reopenCooldown.isActive()) {
        m_reopenWaiting = true;
        return;
    }
    m_reopenCooldown.start();
    if (onReopen)
        onReopen();
}

} // namespace app
