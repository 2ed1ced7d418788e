/*
 * Turns message frames read from one descriptor into calls on the result window, and the window's
 * copying and closing into frames written to the other. The notifier starts readInput, which feeds
 * the reader and passes each complete message to handle. End of input, a broken frame or a failed
 * write disables the notifier and emits finished.
 */
#include "presentation/viewerhost.h"

#include "design/palette.h"
#include "model/language.h"
#include "platform/log.h"
#include "presentation/resultwindow.h"

#include <QApplication>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>

#include <cerrno>
#include <unistd.h>

namespace presentation {

namespace {

/// Exit code of a viewer whose input broke the protocol.
constexpr int protocolFailure = 3;

} // namespace

ViewerHost::ViewerHost(ResultWindow &window, int input, int output, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_input(input)
    , m_output(output)
    , m_notifier(new QSocketNotifier(input, QSocketNotifier::Read, this))
{
    connect(m_notifier, &QSocketNotifier::activated, this, &ViewerHost::readInput);
    // Replaces the window's own clipboard handling. The lambda captures this host, so the
    // destructor has to clear it before the window can outlive the host.
    m_window.copyText = [this](const QString &text) {
        send({{QStringLiteral("type"), QStringLiteral("copy")}, {QStringLiteral("text"), text}});
    };
    connect(&m_window, &ResultWindow::closed, this,
            [this] { send({{QStringLiteral("type"), QStringLiteral("closed")}}); });
}

ViewerHost::~ViewerHost()
{
    m_window.copyText = nullptr;
}

void ViewerHost::readInput()
{
    char buffer[64 * 1024];
    // One read per activation is enough: while bytes remain, the notifier fires again.
    const ssize_t count = ::read(m_input, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (count <= 0) {
        // A descriptor at its end stays readable, so an enabled notifier would fire without pause.
        m_notifier->setEnabled(false);
        emit finished(0);
        return;
    }
    m_reader.append(QByteArray(buffer, count));
    // One read may complete several messages or none; the reader keeps a partial one for the next
    // read.
    while (const auto message = m_reader.next())
        handle(*message);
    if (m_reader.failed()) {
        platform::log(QStringLiteral("result viewer: unreadable message"));
        m_notifier->setEnabled(false);
        emit finished(protocolFailure);
    }
}

void ViewerHost::handle(const QJsonObject &message)
{
    if (message.value(QStringLiteral("type")).toString() != QLatin1String("show"))
        return;
    // Language and appearance are set before the window is shown. A missing or different language
    // value gives English.
    Language::setResolved(message.value(QStringLiteral("language")).toString() == QLatin1String("vi")
                              ? Language::vietnamese
                              : Language::english);
    applyAppearance(message.value(QStringLiteral("dark")).toBool());
    m_window.show(message.value(QStringLiteral("title")).toString(),
                  message.value(QStringLiteral("provider")).toString(),
                  message.value(QStringLiteral("text")).toString(),
                  message.value(QStringLiteral("elapsedMs")).toInteger());
}

// The tray process's appearance, drawn the way it draws its own windows.
void ViewerHost::applyAppearance(bool dark)
{
    // Empty until the first message, so even a first dark = false differs from it and sets the
    // palette.
    if (m_dark == dark)
        return;
    m_dark = dark;
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(design::Palette::qtPalette(dark));
}

void ViewerHost::send(const QJsonObject &message)
{
    const QByteArray frame = ViewerProtocol::encode(message);
    qsizetype written = 0;
    // A pipe may take only part of a frame. If 65536 of 100000 bytes go out, the next write starts
    // at offset 65536 with 34464 left.
    while (written < frame.size()) {
        const ssize_t count = ::write(m_output, frame.constData() + written, size_t(frame.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            platform::log(QStringLiteral("result viewer: the tray process is gone"));
            m_notifier->setEnabled(false);
            emit finished(0);
            return;
        }
        written += count;
    }
}

} // namespace presentation
