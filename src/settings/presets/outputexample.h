#pragma once

#include "design/motion.h"
#include "model/preset.h"

#include <QList>
#include <QWidget>

#include <array>

namespace settings {

/// A small drawing of where a preset's result goes: a mock application window with lines of text, plus the mark
/// of the output mode (the replaced lines in the accent colour, a floating card, a clipboard chip, or a window).
/// A change of mode cross-fades the marks on a spring. Pure decoration.
class OutputExample : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize fixedSize{300, 118};

    explicit OutputExample(OutputMode::Value mode, const QList<qreal> &lineWidths = {122, 96, 134, 78},
                           QWidget *parent = nullptr);

    OutputMode::Value mode() const { return m_mode; }
    void setMode(OutputMode::Value mode);

    /// The colour of the mock window's text line at `position` once the drawing has settled.
    QColor lineColour(int position) const;
    /// Where the mark of the current mode sits; empty for `replace`.
    QRectF overlayRect() const;

    QSize sizeHint() const override { return fixedSize; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF markRect(OutputMode::Value mode) const;
    void paintMockApp(QPainter &painter) const;
    void paintFloatingCard(QPainter &painter, const QRectF &rect) const;
    void paintClipboardChip(QPainter &painter, const QRectF &rect) const;
    void paintCentredWindow(QPainter &painter, const QRectF &rect) const;

    OutputMode::Value m_mode;
    QList<qreal> m_lineWidths;
    /// How far each mode's mark is shown, 0 to 1; for `replace`, how far its two lines are accent-coloured.
    std::array<design::SpringValue *, OutputMode::allCases.size()> m_shown{};
};

} // namespace settings
