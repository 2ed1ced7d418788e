/*
 * Shows a number in the locale's format and, when editing ends, parses, clamps and reports what
 * was typed, with `m_value` as the value to fall back on.
 */
#include "timingfield.h"

#include "design/containers.h"
#include "design/drawing.h"

#include <QLocale>
#include <QVBoxLayout>

namespace settings {

TimingField::TimingField(const QString &label, int value, int minimum, int maximum, const QString &hint, QWidget *parent)
    : QWidget(parent), m_value(value), m_minimum(minimum), m_maximum(maximum), m_editor(new design::PlainTextField(QString(), true))
{
    m_editor->setFixedWidth(70);
    m_editor->setAccessibleName(label);
    auto *unit = new design::TextLabel(QStringLiteral("ms"), design::Palette::faint, design::uiFont(11));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new design::Field(label, design::leadingRow({m_editor, unit}, 6), hint));

    show(value);
    connect(m_editor, &QLineEdit::editingFinished, this, &TimingField::commit);
}

// Emits nothing, so an owner can call it without hearing its own change back.
void TimingField::setValue(int value)
{
    m_value = value;
    show(value);
}

void TimingField::show(int value)
{
    // `setText` also clears the editor's modified flag, so leaving the field after Return does not
    // commit a second time.
    m_editor->setText(QLocale().toString(value));
}

void TimingField::commit()
{
    // Leaving the field untouched commits nothing, so a stored value outside the range stays as it is.
    if (!m_editor->isModified())
        return;
    bool ok = false;
    const qlonglong typed = QLocale().toLongLong(m_editor->text().trimmed(), &ok);
    if (!ok) {
        show(m_value);
        return;
    }
    // Clamped before narrowing to `int`: with a maximum of 2000, typing 5000000000 gives 2000
    // rather than an overflowed number.
    m_value = int(qBound(qlonglong(m_minimum), typed, qlonglong(m_maximum)));
    show(m_value);
    emit committed(m_value);
}

} // namespace settings
