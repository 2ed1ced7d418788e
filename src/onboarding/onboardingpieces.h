#pragma once

#include "design/motion.h"
#include "settings/settingsstore.h"

#include <QStringList>
#include <QWidget>

#include <functional>

#include <memory>
#include <vector>

class QLineEdit;

namespace onboarding {

/// The title and subtitle at the top of a page, rising into place one after the other.
class Heading : public QWidget {
    Q_OBJECT
public:
    Heading(const QString &title, const QString &subtitle, QWidget *parent = nullptr);
};

/// The five-step progress rail of the footer: each step's title over a bar that fills with the accent up to the
/// current step; a change of step grows or shrinks the bars.
class StepRail : public QWidget {
    Q_OBJECT
public:
    StepRail(const QStringList &titles, int current, QWidget *parent = nullptr);
    void setCurrent(int current);
    int current() const { return m_current; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void nameStep();

    QStringList m_titles;
    int m_current;
    std::vector<std::unique_ptr<design::SpringValue>> m_fill;
};

/// Return in `field` runs `action` and goes no further, so it does not also press the footer's Next.
void onReturn(QLineEdit *field, std::function<void()> action);

/// What Next does with the document a page set up: `value` replaces it through `set` and is saved alone, the
/// other unsaved edits coming back as unsaved edits; when it is already `current` nothing is written.
/// `value` is a copy because the store's own documents are swapped while it saves.
template <typename Value>
void saveOnNext(SettingsStore &store, void (SettingsStore::*set)(Value), Value value, const Value &current)
{
    if (value == current)
        return;
    store.saveChange([&](SettingsStore &s) { (s.*set)(value); });
}

} // namespace onboarding
