#pragma once

#include <QAccessible>
#include <QRectF>
#include <QString>

class QWidget;

namespace design {

/// A widget that draws several choices itself (segments, tabs, corners). Assistive technologies see each choice
/// as an element of its own: named, placed, the chosen one selected, pressable.
class DrawnChoices {
public:
    virtual ~DrawnChoices() = default;
    virtual int count() const = 0;
    /// The rectangle of choice `index`, in widget coordinates.
    virtual QRectF itemRect(int index) const = 0;
    /// What assistive technologies call choice `index`.
    virtual QString accessibleNameFor(int index) const = 0;
    /// What assistive technologies take every choice for.
    virtual QAccessible::Role itemRole() const = 0;
    /// The chosen index; outside the choices when none is.
    virtual int selectedIndex() const = 0;
    /// Acts as a click on choice `index`.
    virtual void clickItem(int index) = 0;
};

/// A widget that is one choice among its siblings (a row of a list, a card of a picker). Assistive technologies
/// read it with `choiceRole()` and whether it is chosen; its owner calls `notifyChosenChanged` on a change.
class ChoiceWidget {
public:
    virtual ~ChoiceWidget() = default;
    virtual bool isChosen() const = 0;
    virtual QAccessible::Role choiceRole() const { return QAccessible::ListItem; }
};

/// A widget that draws a text itself, in pieces or in motion. Assistive technologies read it as one label,
/// named by its accessible name, without its pieces.
class DrawnText {
public:
    virtual ~DrawnText() = default;
};

/// Shows assistive technologies what the design system draws itself: the items of `DrawnChoices`, the state
/// of a `ChoiceWidget`, popovers and menus among the application's windows, plain windows as frames, combo
/// boxes by their label. Main thread; call once the application object exists, before the first window is
/// shown; installing again does nothing.
void installAccessibility();

/// Tells assistive technologies that item `index` of `control` was chosen or left; an index outside the items is
/// ignored. Main thread.
void notifySelectionChanged(QWidget &control, int index);

/// Tells assistive technologies that the chosen item of `control` (a `DrawnChoices`) has the keyboard focus, when
/// the control has it: a screen reader follows the focus, so it reads the item the arrows reached. Main thread.
void notifyChoiceFocused(QWidget &control);

/// Tells assistive technologies that `widget` (a `ChoiceWidget`) was chosen or left. Main thread.
void notifyChosenChanged(QWidget &widget);

} // namespace design
