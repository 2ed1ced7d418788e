/*
 * Tells assistive technologies what the design system's widgets are, what state they are in and
 * how to operate them. `installAccessibility` registers `accessibleFor` as a factory; Qt calls it
 * with an object and the names of its classes, most derived first, and it picks the interface to
 * create. A control that draws its own choices gets a group interface, which hands out one child
 * interface per choice. The notify functions at the end send change events, and the child index
 * they carry is the one the group's `child` uses. Listeners answer an event by reading the
 * interface, so a control must update its selection before notifying.
 */
#include "controlaccessibility.h"

#include "design/popover.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QPointer>
#include <QWindow>

namespace design {

namespace {

// One item of a widget that draws its choices itself. It has no object of its own, so its parent's interface
// owns it.
class ChoiceItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ChoiceItemAccessible(QWidget *control, int index) : m_control(control), m_index(index) {}

    // An item can outlive what it describes: the control may be destroyed, which clears
    // `m_control`, or its list may shrink below `m_index`. The methods that go through `choices()`
    // check this first.
    bool isValid() const override { return m_control && m_index < choices()->count(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return isValid() ? parent()->window() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_control); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    void setText(QAccessible::Text, const QString &) override {}

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? choices()->accessibleNameFor(m_index) : QString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        // `itemRect` is fractional and local to the control. `toAlignedRect` rounds it outwards,
        // so a left edge of 10.4 with a width of 20.2 becomes 10 with a width of 21. Only the
        // corner is mapped to the screen, as the size stays the same.
        const QRect local = choices()->itemRect(m_index).toAlignedRect();
        return QRect(m_control->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return isValid() ? choices()->itemRole() : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = !m_control->isVisible();
        state.disabled = !m_control->isEnabled();
        // The chosen item is reported as selected whatever its role, but only a radio button is
        // also checkable and checked. The control has a single keyboard focus, so it is attributed
        // to the chosen item.
        const bool radio = role() == QAccessible::RadioButton;
        state.checkable = radio;
        state.selectable = true;
        const bool chosen = choices()->selectedIndex() == m_index;
        state.selected = chosen;
        state.checked = chosen && radio;
        state.focused = chosen && m_control->hasFocus();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters because the caller receives a bare `void *`: with two base classes, the
        // action part does not sit at the same address as the object itself.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        // A press goes through `clickItem` on the control, and is ignored when the item is gone or
        // the control is disabled.
        if (name == pressAction() && isValid() && m_control->isEnabled())
            choices()->clickItem(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    // `DrawnChoices` is a separate base of the control, not of QWidget, so it takes a dynamic cast
    // to reach it. The result is null once the control is gone.
    DrawnChoices *choices() const { return dynamic_cast<DrawnChoices *>(m_control.data()); }

    QPointer<QWidget> m_control;
    int m_index;
};

// The widget as a group of its choices; the choices' interfaces are made on first use and live as long as it.
class DrawnChoicesAccessible : public QAccessibleWidget {
public:
    // `control` and `choices` are two views of the same object, so the plain pointer kept here
    // lasts as long as the widget does. The group's role is settled once, from the item role at
    // construction: page tabs make a tab list, everything else a grouping.
    DrawnChoicesAccessible(QWidget *control, DrawnChoices *choices)
        : QAccessibleWidget(control, choices->itemRole() == QAccessible::PageTab ? QAccessible::PageTabList
                                                                                  : QAccessible::Grouping)
        , m_choices(choices)
    {
    }
    // The items were registered by `child` and report no QObject whose destruction could remove
    // them, so they are deleted here by id.
    ~DrawnChoicesAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return m_choices->count(); }
    QAccessibleInterface *child(int index) const override
    {
        // Also covers the -1 that `focusChild` passes on when nothing is chosen.
        if (index < 0 || index >= childCount())
            return nullptr;
        // Each index keeps one interface, so repeated requests return the same child. If the count
        // drops from 5 to 3, entries 3 and 4 stay in the hash but are no longer handed out; they
        // are used again if the count returns to 5.
        auto id = m_items.constFind(index);
        if (id == m_items.cend())
            id = m_items.insert(index, QAccessible::registerAccessibleInterface(new ChoiceItemAccessible(widget(), index)));
        return QAccessible::accessibleInterface(*id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
        // Looks the id up by value, giving the index it was stored under, or -1 for an interface
        // that is not one of these items.
        return m_items.key(id, -1);
    }
    QAccessibleInterface *focusChild() const override
    {
        return widget()->hasFocus() ? child(m_choices->selectedIndex()) : nullptr;
    }
    // The chosen item holds the focus, not the group around it.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Without this the group and its chosen item would both claim the focus. When nothing is
        // chosen, the group keeps it.
        const int chosen = m_choices->selectedIndex();
        if (chosen >= 0 && chosen < m_choices->count())
            state.focused = false;
        return state;
    }

private:
    DrawnChoices *m_choices;
    // Maps an item's index to its registered id. Mutable because the const `child` fills it on
    // demand.
    mutable QHash<int, QAccessible::Id> m_items;
};

// A widget that is one choice among its siblings: its role, and whether it is chosen.
class ChoiceWidgetAccessible : public QAccessibleWidget {
public:
    ChoiceWidgetAccessible(QWidget *widget, ChoiceWidget *choice)
        : QAccessibleWidget(widget, choice->choiceRole()), m_choice(choice)
    {
        // Lets Qt report the button as the controller of objects connected to this signal.
        if (qobject_cast<QAbstractButton *>(widget))
            addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Exactly one pair of flags applies: a radio button is checkable and perhaps checked, any
        // other role is selectable and perhaps selected.
        const bool radio = role() == QAccessible::RadioButton;
        state.selectable = !radio;
        state.selected = !radio && m_choice->isChosen();
        state.checkable = radio;
        state.checked = radio && m_choice->isChosen();
        return state;
    }
    QStringList actionNames() const override
    {
        return qobject_cast<QAbstractButton *>(widget()) ? QStringList{pressAction()} + QAccessibleWidget::actionNames()
                                                         : QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        // `click()` takes the same path as a user's click, so the button's own handlers run. Any
        // other action, or a widget that is not a button, goes to the base class.
        auto *button = qobject_cast<QAbstractButton *>(widget());
        if (name == pressAction() && button && button->isEnabled())
            button->click();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    ChoiceWidget *m_choice;
};

// A text drawn in pieces, read as one label.
class DrawnTextAccessible : public QAccessibleWidget {
public:
    explicit DrawnTextAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    // All four child queries are overridden together so that they agree: the pieces cannot be
    // reached by index or by position either.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};

// A combo box is named by its label, as every other control, and read with its value. The toolkit's own
// interface names it by the current item on this platform.
class LabelledComboBoxAccessible : public QAccessibleWidget {
public:
    explicit LabelledComboBoxAccessible(QComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        // With the accessible name "Size" and "Small" chosen, the name reads "Size" and the value
        // "Small". Without an accessible name, both read "Small".
        if (t == QAccessible::Value || (t == QAccessible::Name && combo()->accessibleName().isEmpty()))
            return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        // The open state is taken from the popup list's visibility, so it is right however the
        // list was opened or closed.
        state.expanded = combo()->view()->isVisible();
        state.collapsed = !state.expanded;
        return state;
    }
    // The popup list is the only child; `child` and `indexOfChild` have to keep to that same index
    // 0.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == combo()->view() ? 0 : -1;
    }
    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        // Both actions open the list, and neither closes it.
        if ((name == showMenuAction() || name == pressAction()) && combo()->isEnabled())
            combo()->showPopup();
        else
            QAccessibleWidget::doAction(name);
    }

private:
    // The constructor accepts only a QComboBox, which is what makes the static cast valid.
    QComboBox *combo() const { return static_cast<QComboBox *>(widget()); }
};

// A widget of no class of its own: a frame while it is a window (the toolkit calls every one a filler). It is
// asked each time, since a widget made without a parent becomes a window's child later.
class PlainWidgetAccessible : public QAccessibleWidget {
public:
    explicit PlainWidgetAccessible(QWidget *widget) : QAccessibleWidget(widget) {}
    QAccessible::Role role() const override
    {
        return widget()->isWindow() ? QAccessible::Window : QAccessibleWidget::role();
    }
};

// A popover is a window of its own, named after the control that opened it.
class PopoverAccessible : public QAccessibleWidget {
public:
    explicit PopoverAccessible(Popover *popover) : QAccessibleWidget(popover, QAccessible::Window) {}

    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the popover wins. Otherwise the name comes from its parent
        // widget, and from the base class when that has no interface.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (QAccessibleInterface *anchor = QAccessible::queryAccessibleInterface(widget()->parentWidget()))
                return anchor->text(QAccessible::Name);
        }
        return QAccessibleWidget::text(t);
    }
    // Matches `ApplicationAccessible`, which lists visible pop-up windows among its children, so
    // walking up and walking down give the same tree.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(qApp); }
};

// A text field as the toolkit exposes it, with one difference: text that assistive technologies write reaches
// the field's owner as an edit, as typed text does. The toolkit's interface only sets the text, which owners
// that listen for edits never hear of, so the change would be shown but not kept.
class EditedFieldAccessible : public QAccessibleInterface, public QAccessibleEditableTextInterface {
public:
    // Takes over `shown`, the toolkit's interface for the same field, and deletes it in the
    // destructor. It is kept by id, so `shown()` looks it up afresh on each use.
    EditedFieldAccessible(QLineEdit *field, QAccessibleInterface *shown)
        : m_field(field), m_shown(QAccessible::uniqueId(shown))
    {
    }
    ~EditedFieldAccessible() override { QAccessible::deleteAccessibleInterface(m_shown); }

    // The field is tested first, because `shown()` may find nothing once the field is gone. The
    // forwarding methods below use `shown()` directly and rely on this being true.
    bool isValid() const override { return m_field && shown()->isValid(); }
    QObject *object() const override { return m_field; }
    QWindow *window() const override { return shown()->window(); }
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return shown()->relations(match);
    }
    QAccessibleInterface *focusChild() const override { return shown()->focusChild(); }
    QAccessibleInterface *childAt(int x, int y) const override { return shown()->childAt(x, y); }
    QAccessibleInterface *parent() const override { return shown()->parent(); }
    QAccessibleInterface *child(int index) const override { return shown()->child(index); }
    int childCount() const override { return shown()->childCount(); }
    int indexOfChild(const QAccessibleInterface *child) const override { return shown()->indexOfChild(child); }
    QString text(QAccessible::Text t) const override { return shown()->text(t); }
    void setText(QAccessible::Text t, const QString &text) override
    {
        commit([&] { shown()->setText(t, text); });
    }
    QRect rect() const override { return shown()->rect(); }
    QAccessible::Role role() const override { return shown()->role(); }
    QAccessible::State state() const override { return shown()->state(); }
    QColor foregroundColor() const override { return shown()->foregroundColor(); }
    QColor backgroundColor() const override { return shown()->backgroundColor(); }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Hands out this object for editing, as the toolkit's own editing interface would bypass
        // `commit`. It does so only if the toolkit offers one, which the three editing methods
        // below depend on. Other interfaces, such as the one for reading text, come straight from
        // `shown()`.
        if (type == QAccessible::EditableTextInterface)
            return shown()->editableTextInterface() ? static_cast<QAccessibleEditableTextInterface *>(this) : nullptr;
        return shown()->interface_cast(type);
    }

    void deleteText(int start, int end) override { commit([&] { shown()->editableTextInterface()->deleteText(start, end); }); }
    void insertText(int offset, const QString &text) override
    {
        commit([&] { shown()->editableTextInterface()->insertText(offset, text); });
    }
    void replaceText(int start, int end, const QString &text) override
    {
        commit([&] { shown()->editableTextInterface()->replaceText(start, end, text); });
    }

private:
    QAccessibleInterface *shown() const { return QAccessible::accessibleInterface(m_shown); }

    // Runs `change` and announces it only if the text really differs, so replacing "abc" with
    // "abc" emits nothing. The two signals follow the order of typing and then leaving the field:
    // owners that save on `textEdited` and those that wait for `editingFinished` both hear of it.
    // `m_field` is tested again after the change, since the change itself runs the handlers of
    // `textChanged`.
    template <class Change>
    void commit(Change change)
    {
        const QString before = m_field ? m_field->text() : QString();
        change();
        if (m_field && m_field->text() != before) {
            emit m_field->textEdited(m_field->text());
            emit m_field->editingFinished();
        }
    }

    QPointer<QLineEdit> m_field;
    QAccessible::Id m_shown;
};

// The field whose interface is being made, while the toolkit makes the one it shows.
QObject *fieldBeingWrapped = nullptr;

// The application with every window it shows. The toolkit's own root leaves out pop-up windows, so an open
// menu or popover could not be found from the application.
class ApplicationAccessible : public QAccessibleObject {
public:
    ApplicationAccessible() : QAccessibleObject(qApp) {}

    QWindow *window() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return nullptr; }
    // The window list is rebuilt for each query, so an index holds only until a window appears or
    // goes away.
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface *child(int index) const override
    {
        const QObjectList all = windows();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() ? int(windows().indexOf(child->object())) : -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        const QWindow *focus = QGuiApplication::focusWindow();
        return focus ? focus->accessibleRoot() : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? QGuiApplication::applicationDisplayName() : QString();
    }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }

private:
    static QObjectList windows()
    {
        QObjectList list;
        for (QWindow *window : QGuiApplication::topLevelWindows()) {
            // Only pop-up windows are filtered by visibility: one that has been closed but still
            // exists is left out.
            if (window->type() == Qt::Desktop || (window->type() == Qt::Popup && !window->isVisible()))
                continue;
            // Lists the object behind each window's accessible root, not the QWindow, because
            // `child` and `indexOfChild` look interfaces up by that object.
            if (QAccessibleInterface *root = window->accessibleRoot(); root && root->object())
                list.append(root->object());
        }
        return list;
    }
};

// Returning null means "not handled here", and Qt goes on to other factories and then to the name
// of the next base class. A class derived from QLineEdit therefore passes through once under its
// own name and is picked up when the name is "QLineEdit".
QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (object == qApp)
        return new ApplicationAccessible;
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget)
        return nullptr;
    // The first call names the most derived class: the design system's pieces are recognised there.
    if (className == QLatin1String(object->metaObject()->className())) {
        // The order decides for a widget that fits several of these: the first match wins.
        if (auto *choices = dynamic_cast<DrawnChoices *>(widget))
            return new DrawnChoicesAccessible(widget, choices);
        if (auto *choice = dynamic_cast<ChoiceWidget *>(widget))
            return new ChoiceWidgetAccessible(widget, choice);
        if (dynamic_cast<DrawnText *>(widget))
            return new DrawnTextAccessible(widget);
        if (auto *popover = qobject_cast<Popover *>(widget))
            return new PopoverAccessible(popover);
    }
    if (className == QLatin1String("QLineEdit") && object != fieldBeingWrapped) {
        // The query below calls this function again for the same field. The marker makes that
        // inner call skip this branch and return null, so the toolkit creates its own interface,
        // which is then wrapped. Without it the calls would never end.
        fieldBeingWrapped = object;
        QAccessibleInterface *shown = QAccessible::queryAccessibleInterface(object);
        fieldBeingWrapped = nullptr;
        return shown ? new EditedFieldAccessible(static_cast<QLineEdit *>(widget), shown) : nullptr;
    }
    if (className == QLatin1String("QComboBox"))
        return new LabelledComboBoxAccessible(static_cast<QComboBox *>(widget));
    // Every widget's chain of class names reaches QWidget, so this takes those that no more
    // derived name has claimed.
    if (className == QLatin1String("QWidget"))
        return new PlainWidgetAccessible(widget);
    return nullptr;
}

void notifyState(QWidget &widget, bool radio, int child)
{
    // These flags say which states changed, not their new values; a listener reads those from the
    // interface. A negative `child` leaves the event on the widget itself.
    QAccessible::State changed;
    changed.selected = !radio;
    changed.checked = radio;
    QAccessibleStateChangeEvent event(&widget, changed);
    if (child >= 0)
        event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void installAccessibility()
{
    // The static initialiser runs once, so calling this again does not install a second factory.
    // Qt asks the factory installed last first, which puts this one ahead of those installed
    // earlier.
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(accessibleFor), true);
}

void notifySelectionChanged(QWidget &control, int index)
{
    const auto *choices = dynamic_cast<const DrawnChoices *>(&control);
    // An index outside the current choices has no child interface to report on, so no event is
    // sent.
    if (!choices || index < 0 || index >= choices->count())
        return;
    notifyState(control, choices->itemRole() == QAccessible::RadioButton, index);
}

void notifyChoiceFocused(QWidget &control)
{
    const auto *choices = dynamic_cast<const DrawnChoices *>(&control);
    // A widget without drawn choices gives -1, and the test below then returns before `choices` is
    // used.
    const int chosen = choices ? choices->selectedIndex() : -1;
    if (!control.hasFocus() || chosen < 0 || chosen >= choices->count())
        return;
    QAccessibleEvent event(&control, QAccessible::Focus);
    event.setChild(chosen);
    QAccessible::updateAccessibility(&event);
}

void notifyChosenChanged(QWidget &widget)
{
    // The widget is itself the choice here, so the event names no child.
    if (const auto *choice = dynamic_cast<const ChoiceWidget *>(&widget))
        notifyState(widget, choice->choiceRole() == QAccessible::RadioButton, -1);
}

} // namespace design
