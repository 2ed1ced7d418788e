#pragma once

#include "design/motion.h"
#include "model/trigger.h"

#include <QAbstractButton>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace design {
class Eyebrow;
class TextLabel;
class TriggerCaps;
} // namespace design

namespace input {
class TriggerRecorder;
}

namespace settings {

class RecordButton;


/// A shortcut's trigger drawn as key caps, with the button that records a new one through the shared
/// recorder and a line saying what the recorder is doing. A recorded trigger is shown and announced by
/// `triggerRecorded` while the panel is on screen; the owner writes it into its binding. Main thread.
class RecorderPanel : public QWidget {
    Q_OBJECT
public:
    RecorderPanel(const Trigger &trigger, input::TriggerRecorder &recorder, QWidget *parent = nullptr);

    const Trigger &trigger() const { return m_trigger; }
    /// Shows `trigger`, replacing the caps with a transition when it differs.
    void setTrigger(const Trigger &trigger);
    /// The record button, and the text under it (for tests and accessibility).
    QAbstractButton *recordButton() const;
    QString hintText() const;
    QString caption() const;
    /// Where the caps' opacity is heading: dimmed while recording.
    qreal capsOpacity() const { return m_capsOpacity.target(); }

signals:
    void triggerRecorded(const Trigger &trigger);

private:
    void recorderChanged();
    void refresh();

    input::TriggerRecorder &m_recorder;
    Trigger m_trigger;
    bool m_wasRecording;
    design::Eyebrow *m_caption;
    QWidget *m_capsStack;
    design::TriggerCaps *m_caps;
    QPointer<design::TriggerCaps> m_leavingCaps;
    RecordButton *m_button;
    design::TextLabel *m_hint;
    QVariantAnimation m_pulse;
    design::SpringValue m_capsOpacity{1};
};

} // namespace settings
