#include "app/singleinstance.h"

#include "platform/log.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace app {

namespace {
constexpr int connectTimeoutMs = 1000;
const QByteArray reopenMessage = "reopen\n";
} // namespace

SingleInstance::SingleInstance(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
}

QString SingleInstance::socketPath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation))
        .filePath(QStringLiteral("tavrenix.socket"));
}

bool SingleInstance::handOverToRunningCopy()
{
    const QString path = socketPath();
    QLocalSocket socket;
    socket.connectToServer(path);
    if (socket.waitForConnected(connectTimeoutMs)) {
        socket.write(reopenMessage);
        socket.waitForBytesWritten(connectTimeoutMs);
        socket.disconnectFromServer();
        return true;
    }
    // Nobody answers: whatever is left at the path belongs to a copy that ended without cleaning up.
    QLocalServer::removeServer(path);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server.listen(path))
        platform::log(QStringLiteral("không mở được socket một phiên bản: ") + m_server.errorString());
    return false;
}

void SingleInstance::receive()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                if (socket->readLine() == reopenMessage && onReopen)
                    onReopen();
            }
        });
    }
}

} // namespace app
