#include "presentation/viewerprotocol.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>
#include <unistd.h>

// Stands in for the result viewer in tests of the tray side. For each "show" it answers by the text:
// "crash" aborts, "garbage" writes bytes that are no message, "close" reports the window closed, "ignore"
// says nothing, "hang" closes its input and never ends (as a viewer stuck in its drawing), and anything else
// comes back as a "copy" of the whole message it received, then "closed".
// Ends with exit code 0 when its input ends.
namespace {

void send(const QJsonObject &message)
{
    const QByteArray frame = presentation::ViewerProtocol::encode(message);
    qsizetype written = 0;
    while (written < frame.size()) {
        const ssize_t count = ::write(STDOUT_FILENO, frame.constData() + written, size_t(frame.size() - written));
        if (count <= 0)
            std::exit(1);
        written += count;
    }
}

} // namespace

int main()
{
    presentation::ViewerProtocol::Reader reader;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count <= 0)
            return 0;
        reader.append(QByteArray(buffer, count));
        while (const auto message = reader.next()) {
            const QString text = message->value(QStringLiteral("text")).toString();
            if (text == QLatin1String("crash")) {
                std::abort();
            } else if (text == QLatin1String("garbage")) {
                ::write(STDOUT_FILENO, "\xff\xff\xff\xffnot a message", 17);
            } else if (text == QLatin1String("hang")) {
                ::close(STDIN_FILENO);
                for (;;)
                    ::pause();
            } else if (text == QLatin1String("close")) {
                send({{QStringLiteral("type"), QStringLiteral("closed")}});
            } else if (text != QLatin1String("ignore")) {
                const QString echo = QString::fromUtf8(QJsonDocument(*message).toJson(QJsonDocument::Compact));
                send({{QStringLiteral("type"), QStringLiteral("copy")}, {QStringLiteral("text"), echo}});
                send({{QStringLiteral("type"), QStringLiteral("closed")}});
            }
        }
        if (reader.failed())
            return 2;
    }
}
