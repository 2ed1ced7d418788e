#pragma once

#include "design/motion.h"
#include "model/trigger.h"

#include <QList>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

class QPainter;

namespace design {

/// The look of a key cap: `assigned` and `plain` are solid keys, `free` an outline, `selected` a pressed accent key.
enum class KeycapState { assigned, free, selected, plain };

/// A key drawn as a small physical key cap. `size` is its height and least width; a label of two or more
/// characters widens it. The widget is a little taller than `size`, for the lower edge under the face.
/// Becoming or leaving `selected` plays a bounce; every change of state springs the colours and offsets.
/// Assistive technologies read it as its label.
class Keycap : public QWidget {
    Q_OBJECT
public:
    explicit Keycap(const QString &label, KeycapState state = KeycapState::plain, qreal size = 22,
                    QWidget *parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString &label);
    KeycapState state() const { return m_state; }
    void setState(KeycapState state);
    qreal capSize() const { return m_size; }
    void setCapSize(qreal size);

    /// The key's face within the widget, at rest.
    QRectF faceRect() const;
    /// True while the state spring or the bounce runs.
    bool isAnimating() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    /// Width of the face of a key with `label` at `size`.
    static qreal faceWidth(const QString &label, qreal size);
    /// Draws a key whose face is `face`, `selected` and `free` being how far it has moved into those looks (0 to 1).
    static void paint(QPainter &painter, const QWidget *widget, const QRectF &face, const QString &label, qreal size,
                      qreal selected, qreal free);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateEffect();

    QString m_label;
    KeycapState m_state;
    qreal m_size;
    SpringValue m_selected;
    SpringValue m_free;
    SpringValue m_bounce{1};
    QVariantAnimation m_dip;
    QPointer<MotionEffect> m_effect;
};

/// One piece of a shortcut as shown: a key cap, or a small word between caps.
struct CapToken {
    enum Kind { cap, text };
    Kind kind;
    QString string;
    bool operator==(const CapToken &) const = default;
};

/// The pieces that show `trigger`, in reading order, in the resolved language. Modifiers read "Ctrl", "Alt",
/// "Shift", "Super".
QList<CapToken> caps(const Trigger &trigger);

/// The keys of `caps(trigger)` without the words between them.
QStringList capLabels(const Trigger &trigger);

/// What assistive technologies read for keys that run something, as one line: "Alt, Alt, S: Fix English spelling".
QString keysLabel(const QStringList &keys, const QString &what);

/// A shortcut drawn as a row of plain key caps and words, 5 apart, vertically centred.
class TriggerCaps : public QWidget {
    Q_OBJECT
public:
    explicit TriggerCaps(const Trigger &trigger, qreal size = 22, QWidget *parent = nullptr);
    void setTrigger(const Trigger &trigger);
    const Trigger &trigger() const { return m_trigger; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The pieces are read again at every paint, so a change of interface language shows on the next redraw.
    QList<CapToken> tokens() const;

    Trigger m_trigger;
    qreal m_size;
    mutable QList<CapToken> m_laidOut;
};

} // namespace design
