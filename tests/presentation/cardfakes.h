#pragma once

#include "presentation/cardscreens.h"
#include "presentation/previewclock.h"

#include <QPointer>

#include <algorithm>
#include <vector>

/// Screens at fixed places and a pointer that the test moves.
class FakeCardScreens final : public presentation::CardScreens {
public:
    std::vector<presentation::CardScreen> list;
    QPoint pointer;

    std::vector<presentation::CardScreen> screens() const override { return list; }
    std::optional<presentation::CardScreen> underCursor() const override
    {
        for (const presentation::CardScreen &screen : list) {
            if (screen.geometry.contains(pointer))
                return screen;
        }
        if (list.empty())
            return std::nullopt;
        return list.front();
    }
};

/// Time that moves only when the test advances it; due steps run in order of their due time.
class FakePreviewClock final : public presentation::PreviewClock {
public:
    qint64 nowMs() const override { return m_now; }
    void after(qint64 ms, QObject *context, std::function<void()> step) override
    {
        m_steps.push_back({m_now + ms, m_sequence++, context, std::move(step)});
    }

    /// Moves time on by `ms`, running every step that falls due on the way (also steps they add).
    void advance(qint64 ms)
    {
        const qint64 end = m_now + ms;
        for (;;) {
            auto next = std::min_element(m_steps.begin(), m_steps.end(), [](const Step &a, const Step &b) {
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
            if (next == m_steps.end() || next->due > end)
                break;
            Step step = std::move(*next);
            m_steps.erase(next);
            m_now = step.due;
            if (step.context)
                step.run();
        }
        m_now = end;
    }

private:
    struct Step {
        qint64 due;
        quint64 sequence;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    qint64 m_now = 0;
    quint64 m_sequence = 0;
    std::vector<Step> m_steps;
};
