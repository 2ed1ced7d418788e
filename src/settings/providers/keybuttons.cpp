/*
 * Draws and lays out two plain text buttons and passes their clicks on as signals. The caller
 * switches Remove in and out of view with setHasKey() and enables Save with setCanSave(); no state
 * is kept here beyond the buttons themselves.
 */
#include "keybuttons.h"

#include "design/drawing.h"
#include "design/palette.h"
#include "model/language.h"

#include <QHBoxLayout>
#include <QPainter>

namespace settings {

namespace {

/// A chrome-less text button, 11 points, inset 8 by 4; accent while it may be pressed when `emphasised`.
class PlainTextButton : public QAbstractButton {
public:
    PlainTextButton(const QString &title, bool emphasised, QWidget *parent)
        : QAbstractButton(parent), m_emphasised(emphasised)
    {
        setText(title);
        setAccessibleName(title);
        setCursor(Qt::PointingHandCursor);
        setFont(design::uiFont(11, emphasised ? QFont::Medium : QFont::Normal));
    }

    QSize sizeHint() const override
    {
        // Adds the inset on both sides: text 50 by 14 asks for 66 by 22.
        const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
        return {text.width() + 16, text.height() + 8};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Only the emphasised button shows its enabled state by colour; the other is muted either
        // way. Pressing fades both to 0.7.
        const design::PaletteColor color = !m_emphasised ? design::Palette::muted
                                           : isEnabled()  ? design::Palette::accent
                                                          : design::Palette::faint;
        painter.setPen(color.in(this, isDown() ? 0.7 : 1.0));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_emphasised;
};

} // namespace

KeyButtons::KeyButtons(QWidget *parent) : QWidget(parent)
{
    auto *line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    m_save = new PlainTextButton(Language::pick(QStringLiteral("Save key"), QStringLiteral("Lưu key")), true, this);
    m_remove = new PlainTextButton(Language::pick(QStringLiteral("Remove key"), QStringLiteral("Xoá key")), false, this);
    line->addWidget(m_save);
    line->addWidget(m_remove);
    // Signal to signal, so the buttons need no handler of their own.
    connect(m_save, &QAbstractButton::clicked, this, &KeyButtons::saveClicked);
    connect(m_remove, &QAbstractButton::clicked, this, &KeyButtons::removeClicked);
    // Starts with Remove hidden and Save disabled, until the caller reports otherwise.
    setHasKey(false);
    setCanSave(false);
}

void KeyButtons::setHasKey(bool hasKey)
{
    // The layout gives a hidden button no room, so Save stands alone without a gap.
    m_remove->setVisible(hasKey);
}

void KeyButtons::setCanSave(bool canSave)
{
    m_save->setEnabled(canSave);
}

} // namespace settings
