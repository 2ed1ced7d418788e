#include "childprocess.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

void endWithStarter(QProcess &process)
{
    const pid_t starter = ::getpid();
    process.setChildProcessModifier([starter] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The starter may have gone between the fork and the line above.
        if (::getppid() != starter)
            ::_exit(127);
    });
}

} // namespace platform
