/*
 * Turns a section number into what the settings window shows for it: a title, a symbol name and a
 * content widget. buildTab() looks up the section's builder in a table and falls back to a page
 * with only the title. Nothing is cached, so each call makes a new widget, and titles come out in
 * the language resolved at the time of the call.
 */
#include "settingstabs.h"

#include "design/containers.h"
#include "design/drawing.h"
#include "model/language.h"
#include "settings/general/generalsection.h"
#include "settings/plan/subscriptionsection.h"
#include "settings/presets/presetssection.h"
#include "settings/providers/providerssection.h"
#include "settings/shortcuts/bindingssection.h"
#include "settingsnav.h"

#include <QVBoxLayout>

#include <array>

namespace settings {

namespace {

/// Each tab's builder, by section; a tab without one shows only its title until it is built.
constexpr std::array<TabBuilder, SettingsNav::sectionCount> builders{
    [](SettingsStore &store, SettingsNav &nav, const SettingsServices &) { return buildGeneralTab(store, nav); },
    [](SettingsStore &store, SettingsNav &, const SettingsServices &services) -> QWidget * {
        // Made without a parent; SettingsView::showSection() gives it one.
        return new PresetsSection(store, services);
    },
    [](SettingsStore &store, SettingsNav &nav, const SettingsServices &) { return buildShortcutsTab(store, nav); },
    buildProvidersTab,
    [](SettingsStore &store, SettingsNav &nav, const SettingsServices &) { return buildPlanTab(store, nav); },
};

QWidget *titleOnly(int section)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 20);
    auto *title = new design::TextLabel(tabTitle(section), design::Palette::ink, design::uiFont(20, QFont::Bold), page);
    column->addWidget(title);
    column->addStretch(1);
    return page;
}

} // namespace

// Empty for a number none of the cases names. A label already made keeps its old text after a
// language change, until it is built anew.
QString tabTitle(int section)
{
    switch (section) {
    case SettingsNav::general: return Language::pick(QStringLiteral("General"), QStringLiteral("Chung"));
    case SettingsNav::presets: return Language::pick(QStringLiteral("Preset"), QStringLiteral("Lệnh"));
    case SettingsNav::shortcuts: return Language::pick(QStringLiteral("Shortcuts"), QStringLiteral("Phím tắt"));
    case SettingsNav::provider: return Language::pick(QStringLiteral("Provider"), QStringLiteral("Nguồn AI"));
    case SettingsNav::plan: return Language::pick(QStringLiteral("Plan"), QStringLiteral("Gói"));
    }
    return {};
}

QString tabSymbol(int section)
{
    switch (section) {
    case SettingsNav::general: return QStringLiteral("slider.horizontal.3");
    case SettingsNav::presets: return QStringLiteral("text.append");
    case SettingsNav::shortcuts: return QStringLiteral("keyboard");
    case SettingsNav::provider: return QStringLiteral("arrow.triangle.branch");
    case SettingsNav::plan: return QStringLiteral("creditcard");
    }
    return {};
}

QWidget *buildTab(int section, SettingsStore &store, SettingsNav &nav, const SettingsServices &services)
{
    // The number indexes the array below, so it is checked first: -1 or sectionCount becomes the
    // Preset tab, and the title page then gets the corrected section too.
    if (section < 0 || section >= SettingsNav::sectionCount)
        section = SettingsNav::presets;
    // Two cases end at the title page: an empty entry in the table and a builder that returns
    // null.
    if (const TabBuilder build = builders[std::size_t(section)]) {
        if (QWidget *tab = build(store, nav, services))
            return tab;
    }
    return titleOnly(section);
}

} // namespace settings
