/*
 * Draws a trigger as key caps beside a button that starts and stops a shared recorder, and mirrors
 * the recorder's state. A click only commands the recorder; its `changed` signal then drives the
 * panel. On that signal a visible panel takes the captured trigger, swaps the caps and emits
 * `triggerRecorded`, then starts or stops the blinking dot and redraws texts, colours and dimming
 * from the recorder. Two animations run beside this: a looping pulse for the dot and a spring for
 * the opacity of the caps.
 */
#include "recorderpanel.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/keycap.h"
#include "design/motion.h"
#include "input/triggerrecorder.h"
#include "model/language.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace settings {
namespace {

constexpr qreal capsSize = 32;
constexpr qreal recordingCapsOpacity = 0.35;
constexpr int pulseHalfMs = 700;
constexpr qreal pulseLowOpacity = 0.3;
constexpr design::Spring capsSpring{0.45, 0.65};

// While recording, the title names the key that cancels, though a click on the button stops the
// recorder too.
QString recordTitle(bool recording)
{
    return recording ? Language::pick(QStringLiteral("Esc to cancel"), QStringLiteral("Esc để huỷ"))
                     : Language::pick(QStringLiteral("Record a new key"), QStringLiteral("Ghi phím mới"));
}

} // namespace

/// The pill that starts and stops recording: a dot that blinks while recording, and its title.
class RecordButton : public design::LiftButton {
public:
    explicit RecordButton(QWidget *parent) : LiftButton({false, false, false}, parent) { setRecording(false); }

    void setRecording(bool recording)
    {
        m_recording = recording;
        setText(recordTitle(recording));
        setAccessibleName(text());
        // The two titles differ in width, so the layout has to ask for `sizeHint` again.
        updateGeometry();
        update();
    }
    void setDotOpacity(qreal opacity)
    {
        m_dotOpacity = opacity;
        update();
    }
    qreal dotOpacity() const { return m_dotOpacity; }

    QSize sizeHint() const override
    {
        // Left margin 14, dot 7, gap 6, text, right margin 14: a title 100 wide gives 141.
        // `paintEvent` places the dot and the text by the same numbers, so change both together.
        const QFontMetricsF metrics(design::uiFont(12, QFont::Medium));
        return QSize(qCeil(14 + 7 + 6 + metrics.horizontalAdvance(text()) + 14), 30);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        using namespace design;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        paintRoundedRect(painter, bounds, bounds.height() / 2, Palette::raised.in(this),
                         m_recording ? Palette::warn.in(this) : Palette::ink.in(this, 0.16), 1.5);
        const QRectF dot(14, bounds.center().y() - 3.5, 7, 7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(faded((m_recording ? Palette::warn : Palette::muted).in(this), m_dotOpacity));
        painter.drawEllipse(dot);
        painter.setFont(uiFont(12, QFont::Medium));
        painter.setPen(Palette::ink.in(this));
        // The dot ends at 14 + 7 = 21, so the text starts at 27.
        painter.drawText(QRectF(dot.right() + 6, 0, bounds.width() - dot.right() - 6, bounds.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    bool m_recording = false;
    qreal m_dotOpacity = 1;
};

RecorderPanel::RecorderPanel(const Trigger &trigger, input::TriggerRecorder &recorder, QWidget *parent)
    : QWidget(parent)
    , m_recorder(recorder)
    , m_trigger(trigger)
    , m_wasRecording(recorder.isRecording())
    , m_caption(new design::Eyebrow(QString()))
    , m_capsStack(new QWidget)
    , m_caps(new design::TriggerCaps(trigger, capsSize, m_capsStack))
    , m_button(new RecordButton(this))
    , m_hint(new design::TextLabel(QString(), design::Palette::faint, design::uiFont(11)))
{
    m_hint->setWordWrap(true);
    // The caps sit in the stack without a layout, so that old and new ones can overlap during a
    // transition. The stack therefore gets its size by hand, here and in `setTrigger`.
    m_capsStack->setMinimumSize(m_caps->sizeHint());

    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(m_capsStack, 0, Qt::AlignVCenter);
    row->addStretch();
    row->addWidget(m_button, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_caption);
    column->addLayout(row);
    column->addWidget(m_hint);

    // One period is a fade down and back up, each half easing in and out.
    m_pulse.setStartValue(0.0);
    m_pulse.setEndValue(2.0);
    m_pulse.setDuration(2 * pulseHalfMs);
    m_pulse.setLoopCount(-1);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal t = value.toReal();
        // The second half mirrors the first: t = 0.5 and t = 1.5 both ease to 0.5 and give opacity
        // 1 - 0.7 * 0.5 = 0.65, while t = 1 gives the low point, 0.3.
        const qreal down = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(t <= 1 ? t : 2 - t);
        m_button->setDotOpacity(1 - (1 - pulseLowOpacity) * down);
    });

    connect(m_button, &QAbstractButton::clicked, this, [this] {
        // The recorder is shared, so its own state decides, not what this panel last saw.
        if (m_recorder.isRecording())
            m_recorder.stop();
        else
            m_recorder.start();
    });
    connect(&m_recorder, &input::TriggerRecorder::changed, this, &RecorderPanel::recorderChanged);
    // The caps carry an opacity effect only while they are dimmed or on their way back.
    connect(&m_capsOpacity, &design::SpringValue::valueChanged, this, [this](qreal opacity) {
        // A value of 1 while the spring still moves keeps the effect; the `settled` handler below
        // removes it once the spring rests there.
        if (qFuzzyCompare(opacity, 1.0) && !m_capsOpacity.isMoving()) {
            m_capsStack->setGraphicsEffect(nullptr);
            return;
        }
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_capsStack->graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect;
            // The widget owns its effect and deletes it when another or null is set, so the effect
            // is looked up each time and no pointer to it is kept.
            m_capsStack->setGraphicsEffect(effect);
        }
        effect->setOpacity(opacity);
    });
    connect(&m_capsOpacity, &design::SpringValue::settled, this, [this] {
        if (qFuzzyCompare(m_capsOpacity.value(), 1.0))
            m_capsStack->setGraphicsEffect(nullptr);
    });
    // Sets the starting opacity without a transition, after the connections so that a change it
    // reports reaches them.
    m_capsOpacity.jumpTo(recorder.isRecording() ? recordingCapsOpacity : 1);
    refresh();
}

QAbstractButton *RecorderPanel::recordButton() const
{
    return m_button;
}

QString RecorderPanel::hintText() const
{
    return m_hint->text();
}

QString RecorderPanel::caption() const
{
    return m_caption->text();
}

void RecorderPanel::setTrigger(const Trigger &trigger)
{
    // An owner that answers `triggerRecorded` by setting the same trigger again starts no second
    // transition.
    if (trigger == m_trigger)
        return;
    m_trigger = trigger;
    // A change during a transition drops the caps still leaving, so at most two sets exist. The
    // pointer reads null if they are already gone, and deleting null does nothing.
    delete m_leavingCaps;
    m_leavingCaps = m_caps;
    design::BlurFade::hide(m_leavingCaps, capsSpring, 0.85);
    m_caps = new design::TriggerCaps(trigger, capsSize, m_capsStack);
    // Takes the larger width and the larger height of the two, so neither set is cut off while
    // they cross.
    m_capsStack->setMinimumSize(m_caps->sizeHint().expandedTo(m_leavingCaps->sizeHint()));
    // A child created after its parent was shown stays hidden until it is shown itself.
    m_caps->show();
    design::BlurFade::show(m_caps, capsSpring, 0.85);
}

void RecorderPanel::recorderChanged()
{
    // Only the panel on screen takes what was recorded: an editor being replaced may still exist for a moment.
    if (const auto captured = m_recorder.captured(); captured && isVisible()) {
        const Trigger recorded = *captured;
        // Cleared before the signal goes out, so a `changed` arriving while its slots run does not
        // deliver the same trigger twice.
        m_recorder.clearCaptured();
        setTrigger(recorded);
        // Members are still used after this, so a slot must not delete the panel directly;
        // `deleteLater` is fine.
        emit triggerRecorded(recorded);
    }
    const bool recording = m_recorder.isRecording();
    // `changed` may come without a start or stop, so the pulse is touched only when the state
    // flips.
    if (recording != m_wasRecording) {
        m_wasRecording = recording;
        if (recording) {
            m_pulse.start();
        } else {
            m_pulse.stop();
            // Stopping leaves the dot at whatever opacity the fade had reached, so it is made
            // solid again.
            m_button->setDotOpacity(1);
        }
    }
    refresh();
}

// Reads everything from the recorder anew, so it can be called any number of times. A hint from
// the recorder replaces the standing instructions and takes the warning colour.
void RecorderPanel::refresh()
{
    const bool recording = m_recorder.isRecording();
    m_caption->setText(recording ? Language::pick(QStringLiteral("Listening for keys"), QStringLiteral("Đang nghe bàn phím"))
                                 : Language::pick(QStringLiteral("Shortcuts"), QStringLiteral("Phím tắt")));
    m_button->setRecording(recording);
    m_capsOpacity.animateTo(recording ? recordingCapsOpacity : 1, capsSpring);
    const QString hint = m_recorder.hint();
    m_hint->setText(!hint.isEmpty() ? hint
                                    : Language::pick(QStringLiteral("Press a combination, hold a modifier, or tap it "
                                                                    "twice — the app works out which you did."),
                                                     QStringLiteral("Bấm một tổ hợp phím, giữ một phím như Alt hoặc "
                                                                    "Super, hoặc gõ nhanh nó hai lần — app tự nhận ra "
                                                                    "bạn vừa làm kiểu nào.")));
    m_hint->setColor(!hint.isEmpty() ? design::Palette::warn : design::Palette::faint);
    m_hint->setAccessibleName(m_hint->text());
}

} // namespace settings
