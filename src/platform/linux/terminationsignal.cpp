/*
 * Carries SIGTERM from the signal handler into the event loop through a non-blocking pipe: the
 * handler writes a byte, the notifier wakes, and drain() runs the callback as ordinary code. If
 * the pipe cannot be created, no handler is installed.
 */
#include "terminationsignal.h"

#include "platform/log.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {
// Written by the signal handler, which may touch nothing but async-signal-safe calls.
volatile sig_atomic_t writeEnd = -1;

void onTerm(int)
{
    // write() may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignal::TerminationSignal(std::function<void()> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        log(QStringLiteral("không tạo được pipe cho SIGTERM — tín hiệu sẽ dừng ngay tiến trình"));
        return;
    }
    // Set before the handler is installed, so the first signal already finds a valid descriptor.
    writeEnd = m_pipe[1];
    m_notifier = new QSocketNotifier(m_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignal::drain);
    struct sigaction action = {};
    action.sa_handler = onTerm;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (m_pipe[0] < 0)
        return;
    ::signal(SIGTERM, SIG_DFL);
    writeEnd = -1;
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void TerminationSignal::drain()
{
    // The non-blocking read fails once the pipe is empty, ending the loop; signals that piled up
    // share one callback.
    char bytes[16];
    while (::read(m_pipe[0], bytes, sizeof bytes) > 0) {
    }
    log(QStringLiteral("nhận SIGTERM, thoát"));
    if (m_onSignal)
        m_onSignal();
}

} // namespace platform
