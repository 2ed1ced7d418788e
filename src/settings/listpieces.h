#pragma once

#include "design/buttons.h"
#include "design/controlaccessibility.h"
#include "design/motion.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace settings {

/// The list column of a list-and-detail tab: scrolling rows above a divider and a row of tools, 244 wide.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    explicit Sidebar(QWidget *parent = nullptr);
    /// Appends a row (usually a RowShell); the sidebar takes ownership.
    void addRow(QWidget *row);
    /// Appends a tool below the divider; the sidebar takes ownership.
    void addTool(QWidget *tool);
    /// Ends the tool row with a flexible space, so later tools sit at the right.
    void addToolSpace();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_rows;
    QHBoxLayout *m_tools;
};

/// One selectable row of a Sidebar: `content` on a rounded tile that shows hover and selection. Assistive
/// technologies read it as a list item, selected or not.
class RowShell : public QAbstractButton, public design::ChoiceWidget {
    Q_OBJECT
public:
    /// `name` is what assistive technologies read for the row (its visible label).
    RowShell(QWidget *content, const QString &name, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    bool isChosen() const override { return m_selected; }
    QWidget *content() const { return m_content; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QWidget *m_content;
    bool m_selected = false;
    bool m_hovering = false;
    design::SpringValue m_selection;
};

/// The placeholder of an empty detail: a faint symbol over a faint line of text, centred.
class Blank : public QWidget {
    Q_OBJECT
public:
    Blank(const QString &icon, const QString &text, QWidget *parent = nullptr);
};

/// A small labelled button for tool rows: the compact ghost button.
class MiniButton : public design::GhostButton {
    Q_OBJECT
public:
    MiniButton(const QString &title, const QString &symbol, QWidget *parent = nullptr);
};

/// Which id to select after the ids in `removed` leave `all` (the order before the removal): the one after the
/// last removed item, else the one before the first, else none.
std::optional<QString> neighbour(const QStringList &removed, const QStringList &all);

} // namespace settings
