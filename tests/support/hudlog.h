#pragma once

#include "support/temphome.h"
#include "support/waitfor.h"

#include <QString>
#include <QStringList>

#include <optional>

// The application under test follows TAVRENIX_HUD_LOG: each HUD message it shows is appended to that file,
// title and subtitle on one tab-separated line.

inline QStringList hudLines(const QString &log)
{
    return QString::fromUtf8(readFile(log)).split(QLatin1Char('\n'));
}

/// Waits for a HUD message with this title (and this subtitle, when given) in the log at `log`.
inline bool waitForHud(const QString &log, const QString &title, const std::optional<QString> &subtitle,
                       std::chrono::milliseconds deadline)
{
    return waitFor(
        [&] {
            for (const QString &line : hudLines(log)) {
                if (line.section(QLatin1Char('\t'), 0, 0) == title
                    && (!subtitle || line.section(QLatin1Char('\t'), 1) == *subtitle))
                    return true;
            }
            return false;
        },
        deadline);
}
