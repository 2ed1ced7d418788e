#pragma once

namespace platform {

/// Whether the program file this process was started from has been replaced on disk since: an update put
/// another version in its folder. The helpers beside it (the result viewer, the script helper, the OCR module,
/// the keyboard watchdog) then belong to that other version, which this process never starts; the ones it
/// already runs go on.
bool isProgramReplaced();

} // namespace platform
