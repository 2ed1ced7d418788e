#pragma once

class QProcess;

namespace platform {

/// Makes the tool that `process` starts end with the thread that starts it (and so with this program): a
/// program killed while it waits for a tool leaves none running.
void endWithStarter(QProcess &process);

} // namespace platform
