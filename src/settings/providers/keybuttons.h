#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace settings {

/// The pair of text buttons beside a masked key field: "Save key" stores what was typed, "Remove key" (shown
/// only while a key is stored) deletes the stored key. It decides nothing: the caller says whether a key is
/// stored and whether the typed text may be saved, and acts on the clicks.
class KeyButtons : public QWidget {
    Q_OBJECT
public:
    explicit KeyButtons(QWidget *parent = nullptr);

    void setHasKey(bool hasKey);
    void setCanSave(bool canSave);

    QAbstractButton *saveButton() const { return m_save; }
    QAbstractButton *removeButton() const { return m_remove; }

signals:
    void saveClicked();
    void removeClicked();

private:
    QAbstractButton *m_save;
    QAbstractButton *m_remove;
};

} // namespace settings
