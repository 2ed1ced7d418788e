#pragma once

#include <QWidget>

namespace design {
class Field;
class PlainTextField;
} // namespace design

namespace settings {

/// A labelled whole number of milliseconds. An edit is committed by Return or by leaving the field: a number
/// is clamped into `[minimum, maximum]` and reported by `committed`; anything else puts the last value back.
/// A value set from outside is shown as it is, even outside the range. Numbers follow the current locale.
class TimingField : public QWidget {
    Q_OBJECT
public:
    TimingField(const QString &label, int value, int minimum, int maximum, const QString &hint = QString(),
                QWidget *parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    design::PlainTextField *editor() const { return m_editor; }

signals:
    void committed(int value);

private:
    void commit();
    void show(int value);

    int m_value;
    int m_minimum;
    int m_maximum;
    design::PlainTextField *m_editor;
};

} // namespace settings
