#pragma once

#include "presentation/hudmodel.h"
#include "presentation/hudstate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <optional>

class QScreen;
class QWidget;

namespace presentation {

class HUDView;

/// The status panel: a small card near the top-right corner of the screen under the pointer that says what
/// is going on and how a request ended. It never takes the focus, and lets clicks through unless its
/// message has an action. Main thread only.
class HUD final : public QObject {
    Q_OBJECT

public:
    /// The process's HUD, created on first use and kept for the life of the process.
    static HUD &shared();

    HUD() = default;
    ~HUD() override;

    HUDState &state() { return m_state; }

    /// Shows `model`, replacing what is shown. With `autoHideAfter` the HUD hides itself that long after
    /// this call unless another show or hide comes first; without, it stays until then.
    void show(const HUDModel &model, std::optional<std::chrono::milliseconds> autoHideAfter = std::nullopt);
    /// Fades the card out, then takes the panel off the screen.
    void hide();

    /// The panel window; null until the first show.
    QWidget *panel() const { return m_panel; }
    bool isAutoHidePending() const { return m_hideWork.isActive(); }
    bool isFading() const { return m_outWork.isActive(); }

    /// Gap between the panel and the top-right corner of the screen's available area.
    static constexpr int screenInset = 6;
    /// How long the fade-out runs before the panel is removed.
    static constexpr std::chrono::milliseconds fadeOut{180};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *ensurePanel();
    void applyPassThrough();
    void position(QWidget *panel);
    void tapped();

    HUDState m_state;
    QWidget *m_panel = nullptr;
    HUDView *m_view = nullptr;
    QPointer<QScreen> m_screen;
    bool m_passThrough = true;
    QTimer m_hideWork;
    QTimer m_outWork;
};

} // namespace presentation
