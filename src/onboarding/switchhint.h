#pragma once

#include "design/motion.h"

#include <QTimer>
#include <QWidget>

namespace design {
class LogoMark;
}

namespace onboarding {

/// A small drawing of the switch the user turns on for us: the path to the setting, then a row with our
/// mark, name and switch, on which a pointer glides in, clicks and turns the switch on, over and over while
/// the drawing shows. With reduce motion on the switch is simply drawn on. Starts afresh each time it shows.
class SwitchHint : public QWidget {
    Q_OBJECT
public:
    explicit SwitchHint(QWidget *parent = nullptr);
    QSize sizeHint() const override;

    bool isOn() const { return m_on.target() > 0.5; }
    bool isPointerShown() const { return m_pointer.target() > 0.5; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    /// Runs phase `phase` of the cycle and schedules the next.
    void step(int phase);
    void reset();
    QRectF rowRect() const;
    QRectF switchRect() const;

    design::LogoMark *m_mark;
    design::SpringValue m_on{0};
    design::SpringValue m_pointer{0};
    design::SpringValue m_click{0};
    QTimer m_wait;
    int m_nextPhase = 0;
};

} // namespace onboarding
