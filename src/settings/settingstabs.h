#pragma once

#include "settingsservices.h"

#include <QString>

class QWidget;
class SettingsStore;

namespace settings {

class SettingsNav;

/// Builds the content of one settings tab, anew each time the tab is shown; the tab edits `store`, may
/// switch tabs through `nav` and uses the application's `services`. Null when what the tab needs is missing:
/// the tab then shows only its title.
using TabBuilder = QWidget *(*)(SettingsStore &store, SettingsNav &nav, const SettingsServices &services);

/// The title of tab `section` in the resolved language, as the switcher shows it.
QString tabTitle(int section);
/// The switcher symbol of tab `section`.
QString tabSymbol(int section);

/// The content of tab `section` (an unknown section shows the Preset tab).
QWidget *buildTab(int section, SettingsStore &store, SettingsNav &nav, const SettingsServices &services = {});

} // namespace settings
