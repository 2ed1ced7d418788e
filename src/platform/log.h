#pragma once

#include <QString>

#include <functional>

namespace platform {

/// Writes one developer line to the system log, prefixed "Tavrenix: ". Any thread.
void log(const QString &line);

/// Routes log lines to `sink` instead of the system log (tests); an empty sink restores syslog.
void setLogSink(std::function<void(const QString &)> sink);

} // namespace platform
