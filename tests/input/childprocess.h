#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>

#include <optional>

/// A process of the test that is stopped, whatever happens, when it goes out of scope. It keeps the lines
/// it prints.
class ChildProcess {
public:
    ChildProcess(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start(program, arguments);
    }
    ~ChildProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    QProcess &process() { return m_process; }
    const QProcess &process() const { return m_process; }
    const QStringList &lines() const { return m_lines; }

private:
    QProcess m_process;
    QStringList m_lines;
};

/// The text a test text client reported last: it prints "text:" and a JSON array holding its text after
/// every change.
inline std::optional<QString> lastReportedText(const QStringList &lines)
{
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->startsWith(QLatin1String("text:")))
            return QJsonDocument::fromJson(it->mid(5).toUtf8()).array().at(0).toString();
    }
    return std::nullopt;
}
