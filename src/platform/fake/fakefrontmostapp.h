/*
 * Holds an application and its window title, replaced together under one mutex so that no call
 * sees half of an update.
 */
#pragma once

#include "platform/frontmostapp.h"

#include <QMutex>

namespace platform {

/// A frontmost application and active window title set by the test. Any thread.
class FakeFrontmostApp final : public FrontmostApp {
public:
    // Leaving out the title clears the earlier one.
    void set(std::optional<RunningApp> app, std::optional<QString> title = std::nullopt)
    {
        QMutexLocker lock(&m_mutex);
        m_app = std::move(app);
        m_title = std::move(title);
    }
    std::optional<RunningApp> frontmost() override
    {
        QMutexLocker lock(&m_mutex);
        return m_app;
    }
    std::optional<QString> activeWindowTitle(qint64 pid) override
    {
        QMutexLocker lock(&m_mutex);
        // With pid 8 set, asking for pid 7 gives nullopt even when a title is stored.
        return m_app && m_app->pid == pid ? m_title : std::nullopt;
    }

private:
    QMutex m_mutex;
    std::optional<RunningApp> m_app;
    std::optional<QString> m_title;
};

} // namespace platform
