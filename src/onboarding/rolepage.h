#pragma once

#include "design/controlaccessibility.h"
#include "design/motion.h"
#include "model/profession.h"

#include <QAbstractButton>
#include <QWidget>

class SettingsStore;
class QGridLayout;

namespace onboarding {

/// One profession tile of the role page: its symbol over its name, filled with the accent and casting an accent
/// shadow when chosen; a change of choice springs between the two looks. Assistive technologies read the tiles as
/// a group of radio buttons.
class RoleCard : public QAbstractButton, public design::ChoiceWidget {
    Q_OBJECT
public:
    RoleCard(Profession::Value profession, bool selected, QWidget *parent = nullptr);
    Profession::Value profession() const { return m_profession; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isChosen() const override { return m_selected; }
    QAccessible::Role choiceRole() const override { return QAccessible::RadioButton; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    /// How far the card is drawn towards its chosen look: 0 plain, 1 chosen.
    qreal look() const;
    void showLook();

    Profession::Value m_profession;
    bool m_selected;
    design::SpringValue m_look;
};

/// The "Your work" page: the eight professions and the presets the chosen one brings, or a notice when the
/// user's presets are their own. Follows the store, so the body switches when the presets change elsewhere.
class RolePage : public QWidget {
    Q_OBJECT
public:
    explicit RolePage(SettingsStore &store, QWidget *parent = nullptr);

    /// Installs the chosen profession's presets while the store's presets are still a built-in set; other
    /// unsaved edits stay unsaved.
    static void applyProfession(SettingsStore &store);

    QList<RoleCard *> cards() const { return m_cards; }
    /// Whether the notice shows instead of the grid.
    bool showsNotice() const;

private:
    void rebuildBody();
    void fillPreview();

    SettingsStore &m_store;
    QWidget *m_body = nullptr;
    QGridLayout *m_preview = nullptr;
    QList<RoleCard *> m_cards;
    bool m_seeded = false;
};

} // namespace onboarding
