#pragma once

#include "design/keycap.h"

#include <QAbstractButton>
#include <QMap>
#include <QString>
#include <QWidget>

namespace settings {

/// The on-screen keyboard of the preset editor: the three letter rows, showing which leader keys are free,
/// which belong to other presets (their names as tooltips) and which is the edited preset's own. Clicking a
/// free key, or the preset's own, reports it through `picked`; keys of other presets ignore clicks. It changes
/// nothing itself. From the keyboard the map is one stop: the arrow keys walk its keys, Space or Return picks one.
class LayerMap : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal keySize = 28;

    explicit LayerMap(QWidget *parent = nullptr);

    /// The edited preset's chord and name, and the keys other presets hold (upper-case key to preset name). The
    /// keys are redrawn only when one of them differs from what they show. Assistive technologies read each key
    /// with the name of the preset that holds it.
    void setInputs(const QString &chord, const QMap<QString, QString> &assignments, const QString &ownName = {});

    design::KeycapState stateOf(const QString &key) const;
    QString toolTipOf(const QString &key) const;
    /// The button of a key of the map; null for a key that is not on it.
    QAbstractButton *keyButton(const QString &key) const { return m_keys.value(key); }

signals:
    /// The user picked `key`, always one upper-case letter.
    void picked(const QString &key);

private:
    void refresh();
    void click(const QString &key);
    /// Makes `key` the map's one stop of the Tab chain.
    void setTabStop(const QString &key);
    /// Moves the focus from `from` to the key in the direction of `arrow`.
    void step(const QString &from, int arrow);

    QString m_ownKey;
    QString m_ownName;
    QMap<QString, QString> m_assignments;
    QMap<QString, QAbstractButton *> m_keys;
    bool m_drawn = false;
};

} // namespace settings
