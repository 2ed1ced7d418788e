#pragma once

#include "preset.h"

#include <QList>
#include <QMap>
#include <QString>

/// Which preset each leader key runs. The one place that reads a chord as a key: the trigger engine's chord
/// table, the conflict marks of the preset list and the key map of the preset editor all ask here, so that what
/// the editor shows is what fires. Pure functions; any thread.
namespace ChordKeys {

/// The key a chord claims: its first user-perceived character, upper-cased; empty for an empty chord.
QString key(const QString &chord);

/// From each claimed key to the id of the preset that fires on it: the first in list order.
QMap<QString, QString> owners(const QList<Preset> &presets);

/// True when `preset` claims a key that another preset of `presets` (one with another id) claims too.
bool conflicts(const Preset &preset, const QList<Preset> &presets);

/// The keys taken by presets other than the one with id `editedID`, each with the name of the preset that
/// fires on it.
QMap<QString, QString> takenBy(const QList<Preset> &presets, const QString &editedID);

/// From leader key (macOS key code) to preset id, for the trigger engine; keys without a key code are left out.
QMap<quint16, QString> table(const QList<Preset> &presets);

} // namespace ChordKeys
