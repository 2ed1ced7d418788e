#pragma once

#include "support/waitfor.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

/// Runs xdotool with `arguments` and returns its exit code, blocking the caller for at most 30 s. For tests
/// whose windows belong to other processes.
inline int xdotool(const QStringList &arguments)
{
    return QProcess::execute(QStringLiteral("timeout"), QStringList{QStringLiteral("30"), QStringLiteral("xdotool")} + arguments);
}

/// Runs xdotool with `arguments` while this process keeps handling its events (its own windows receive what
/// xdotool sends), and fails the test unless it succeeds.
inline void xdotoolServingEvents(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(waitFor([&] { return process.state() == QProcess::NotRunning; })) << arguments.join(' ').toStdString();
    ASSERT_EQ(process.exitCode(), 0) << arguments.join(' ').toStdString();
}
