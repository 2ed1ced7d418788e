#pragma once

#include "model/keybinding.h"

#include <QList>
#include <QString>

/// Owner of bindings.json: its location, the built-in bindings, load and save. Main thread.
namespace Config {

/// The path of bindings.json in the configuration folder; computing it creates nothing.
QString bindingsURL();

/// The two built-in bindings: double-tap left Alt arms the leader on the selection (except in terminals),
/// double-tap left Shift arms it on a screen region.
const QList<KeyBinding> &defaults();

/// The bindings in use: the defaults (written at once) when the file is missing; the defaults for this
/// run, the file untouched, when it cannot be read, is too large or cannot be decoded (logged, and the
/// user's message put in `notLoaded`); else the file's list.
QList<KeyBinding> load(QString *notLoaded = nullptr);

/// Writes the list atomically. A file there that does not decode is first kept as "bindings.json.broken".
/// False, with the file unchanged, when anything fails.
bool save(const QList<KeyBinding> &bindings);

/// The list as written to bindings.json.
QByteArray encode(const QList<KeyBinding> &bindings);
/// Decodes the text of bindings.json; fails with a description of the first fault.
Result<QList<KeyBinding>> decode(const QByteArray &text);

} // namespace Config
