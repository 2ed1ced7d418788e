#pragma once

#include "platform/userdefaults.h"

#include <QObject>

namespace settings {

/// The tab the settings window shows; the view writes it when the user picks a tab, and callers that open
/// the window at a tab write it too.
class SettingsNav final : public QObject {
    Q_OBJECT
public:
    enum Section { general, presets, shortcuts, provider, plan };
    static constexpr int sectionCount = 5;

    explicit SettingsNav(QObject *parent = nullptr) : QObject(parent) {}

    int section() const { return m_section; }
    void setSection(int section)
    {
        if (section == m_section)
            return;
        m_section = section;
        emit sectionChanged(section);
    }

    /// The "show advanced settings" choice, kept in the user defaults; views that show more with it listen.
    static bool showAdvanced() { return platform::UserDefaults::boolean(platform::DefaultsKey::showAdvanced); }
    void setShowAdvanced(bool show)
    {
        platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, show);
        emit showAdvancedChanged(show);
    }

signals:
    void sectionChanged(int section);
    void showAdvancedChanged(bool show);

private:
    int m_section = presets;
};

} // namespace settings
