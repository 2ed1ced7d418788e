#include "controlaccessibility.h"

#include "design/controls.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace design {

namespace {

// One item of a track control. It has no object of its own, so its parent's interface owns it.
class TrackItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TrackItemAccessible(TrackControl *control, int index) : m_control(control), m_index(index) {}

    bool isValid() const override { return m_control && m_index < m_control->count(); }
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
        return t == QAccessible::Name && isValid() ? m_control->accessibleNameFor(m_index) : QString();
    }
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = m_control->itemRect(m_index).toAlignedRect();
        return QRect(m_control->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return isValid() ? m_control->itemRole() : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = !m_control->isVisible();
        state.disabled = !m_control->isEnabled();
        const bool radio = role() == QAccessible::RadioButton;
        state.checkable = radio;
        const bool chosen = m_control->selectedIndex() == m_index;
        state.selected = chosen;
        state.checked = chosen && radio;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface *>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString &name) override
    {
        if (name == pressAction() && isValid() && m_control->isEnabled())
            m_control->clickItem(m_index);
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QPointer<TrackControl> m_control;
    int m_index;
};

// The control as a group of its items; the items' interfaces are made on first use and live as long as it.
class TrackControlAccessible : public QAccessibleWidget {
public:
    explicit TrackControlAccessible(TrackControl *control)
        : QAccessibleWidget(control, control->itemRole() == QAccessible::PageTab ? QAccessible::PageTabList
                                                                                 : QAccessible::Grouping)
    {
    }
    ~TrackControlAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_items))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return control()->count(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto id = m_items.constFind(index);
        if (id == m_items.cend())
            id = m_items.insert(index, QAccessible::registerAccessibleInterface(new TrackItemAccessible(control(), index)));
        return QAccessible::accessibleInterface(*id);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface *>(child));
        return m_items.key(id, -1);
    }

private:
    TrackControl *control() const { return static_cast<TrackControl *>(widget()); }

    mutable QHash<int, QAccessible::Id> m_items;
};

QAccessibleInterface *accessibleFor(const QString &className, QObject *object)
{
    if (className != QLatin1String(TrackControl::staticMetaObject.className()) || !object->isWidgetType())
        return nullptr;
    return new TrackControlAccessible(static_cast<TrackControl *>(object));
}

} // namespace

void installControlAccessibility()
{
    [[maybe_unused]] static const bool installed = (QAccessible::installFactory(accessibleFor), true);
}

void notifySelectionChanged(TrackControl &control, int index)
{
    if (index < 0 || index >= control.count())
        return;
    QAccessible::State changed;
    changed.selected = true;
    changed.checked = control.itemRole() == QAccessible::RadioButton;
    QAccessibleStateChangeEvent event(&control, changed);
    event.setChild(index);
    QAccessible::updateAccessibility(&event);
}

} // namespace design
