#pragma once

#include <QString>
#include <QVariant>

namespace platform {

/// The user-defaults keys, in one place.
namespace DefaultsKey {
inline const QString language = QStringLiteral("language");
inline const QString appearance = QStringLiteral("appearance");
inline const QString previewPosition = QStringLiteral("previewPosition");
inline const QString showAdvanced = QStringLiteral("showAdvanced");
inline const QString skippedUpdateVersion = QStringLiteral("skippedUpdateVersion");
inline const QString onboardingSnoozed = QStringLiteral("onboardingSnoozed");
inline const QString onboardingResumeStep = QStringLiteral("onboardingResumeStep");
inline const QString permissionAskedPrefix = QStringLiteral("permissionAsked.");
} // namespace DefaultsKey

/// Small settings and state, kept in an INI file `$XDG_CONFIG_HOME/Tavrenix.conf`. Any thread: each call
/// opens the file afresh, so a change of `XDG_CONFIG_HOME` (tests) takes effect at once. The file is
/// written only when a value really changes; one that cannot be parsed, holds comments or other lines that a
/// rewrite would drop, or is too large to be read at all, is first copied to "Tavrenix.conf.broken" (a too
/// large one reads as empty).
namespace UserDefaults {
QString filePath();
/// Whether a write can rewrite the file without losing anything of it; true when there is no file.
bool rewriteKeepsFile();
QVariant value(const QString &key, const QVariant &fallback = {});
QString string(const QString &key);
bool boolean(const QString &key);
void setValue(const QString &key, const QVariant &value);
void remove(const QString &key);
bool contains(const QString &key);
} // namespace UserDefaults

} // namespace platform
