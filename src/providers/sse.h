#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

/// The reading shared by the streaming clients and the short message of a failed response's body.
namespace SSE {

/// The message for an HTTP error body: "error"."message", else a top-level "message", else the body's first
/// 200 user-visible characters. Pure; any thread.
QString errorMessage(const QString &body);

/// The payload of an event line: what follows "data: " exactly; empty for any other line and for "[DONE]".
QString payload(const QString &line);

/// Cuts bytes arriving in arbitrary chunks into UTF-8 lines at LF, CR or CRLF (a CRLF split across chunks
/// counts once). Empty lines are dropped. Lines are decoded whole, so a character split across chunks
/// stays intact. A line longer than `maxLineBytes` is never held: the splitter stops at it for good.
class LineSplitter {
public:
    static constexpr qsizetype defaultMaxLineBytes = 1024 * 1024;

    explicit LineSplitter(qsizetype maxLineBytes = defaultMaxLineBytes) : m_maxLineBytes(maxLineBytes) {}

    /// Calls `onLine` for every line that `chunk` completes; stops early when `onLine` returns false or
    /// when a line passes the limit.
    void push(QByteArrayView chunk, const std::function<bool(const QString &)> &onLine);
    /// The last line when the body ended without a line break; empty otherwise (and after an overflow).
    QString finish();
    /// True once a line passed the limit; later input is ignored.
    bool overflowed() const { return m_overflowed; }
    qsizetype maxLineBytes() const { return m_maxLineBytes; }

private:
    QByteArray m_pending;
    qsizetype m_maxLineBytes;
    bool m_skipLineFeed = false;
    bool m_overflowed = false;
};

} // namespace SSE
