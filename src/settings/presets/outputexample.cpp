/*
 * Draws a mock window and, over it, the mark of the chosen output mode, with one spring for each
 * mode saying how far its mark is shown. setMode() gives the springs new targets, their
 * valueChanged signals ask for a repaint, and paintEvent() reads their present values, so two
 * marks can be visible during a change. markRect() gives the geometry both to the painting and to
 * overlayRect(). The replace mode has no mark of its own: its spring tints two text lines.
 */
#include "outputexample.h"

#include "design/drawing.h"
#include "design/palette.h"
#include "model/language.h"

#include <QPainter>
#include <QPainterPath>

namespace settings {

using namespace design;

namespace {

const Spring modeSpring{0.18, 0.85};
// Positions are in points of the fixed 300 by 118 drawing. The mock window ends at x = 14 + 170 =
// 184, so the card at 206 and the chip at 198 stand beside it, while the centred window, from 86
// to 214, overlaps it.
const QPointF mockAppOrigin{14, 22};
const QSizeF mockAppSize{170, 72};
const QPointF floatingCardOrigin{206, 12};
const QPointF clipboardChipOrigin{198, 50};
const QRectF centredWindowRect{86, 26, 128, 66};
constexpr qreal lineHeight = 4;
constexpr qreal faintLineOpacity = 0.55;

// Paste is Ctrl+V on this desktop.
const QString pasteKeys = QStringLiteral("Ctrl+V");

void fillCapsule(QPainter &painter, const QRectF &rect, const QColor &color)
{
    paintRoundedRect(painter, rect, rect.height() / 2, color);
}

// Shared by markRect(), which measures the chip's text, and paintClipboardChip(), which draws it;
// with different fonts the text would no longer fit its box.
QFont chipFont()
{
    return uiFont(11, QFont::Normal, FontDesign::monospaced);
}

QFont buttonFont()
{
    return uiFont(11, QFont::DemiBold);
}

QString copyAllTitle()
{
    return Language::pick(QStringLiteral("Copy all"), QStringLiteral("Copy tất cả"));
}

} // namespace

OutputExample::OutputExample(OutputMode::Value mode, const QList<qreal> &lineWidths, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_lineWidths(lineWidths)
{
    setFixedSize(fixedSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (OutputMode::Value each : OutputMode::allCases) {
        // The springs start at their final values, so the first drawing is already settled. The
        // mode is the array index, so its values must stay below the array's size.
        m_shown[each] = new SpringValue(each == mode ? 1 : 0, 0.001, this);
        connect(m_shown[each], &SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
    }
}

void OutputExample::setMode(OutputMode::Value mode)
{
    if (mode == m_mode)
        return;
    // Changes at once, so lineColour() and overlayRect() describe the new mode while the springs
    // are still moving.
    m_mode = mode;
    for (OutputMode::Value each : OutputMode::allCases) {
        if (Motion::reduceMotion())
            m_shown[each]->jumpTo(each == mode ? 1 : 0);
        else
            m_shown[each]->animateTo(each == mode ? 1 : 0, modeSpring);
    }
    update();
}

QColor OutputExample::lineColour(int position) const
{
    if (m_mode == OutputMode::replace && (position == 1 || position == 2))
        return Palette::accent.in(this);
    return Palette::faint.in(this, faintLineOpacity);
}

QRectF OutputExample::overlayRect() const
{
    return markRect(m_mode);
}

QRectF OutputExample::markRect(OutputMode::Value mode) const
{
    switch (mode) {
    case OutputMode::replace: return {};
    // Three bars of 3 with gaps of 4 between them and a padding of 7 above and below: 31 in all.
    // paintFloatingCard() steps by the same numbers.
    case OutputMode::preview: return {floatingCardOrigin, QSizeF(80, 7 + 3 + 4 + 3 + 4 + 3 + 7)};
    case OutputMode::clipboard: {
        // Padding, symbol, gap, text and padding from left to right. paintClipboardChip() takes
        // the same 7 and 4 away again, which leaves the text exactly its measured width.
        const qreal width = 7 + symbolSide(9) + 4 + QFontMetricsF(chipFont()).horizontalAdvance(pasteKeys) + 7;
        const qreal height = 4 + qMax(symbolSide(9), QFontMetricsF(chipFont()).height()) + 4;
        return {clipboardChipOrigin, QSizeF(width, height)};
    }
    case OutputMode::window: break;
    }
    return centredWindowRect;
}

void OutputExample::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(QPointF(0, 0), QSizeF(fixedSize));
    paintRoundedRect(painter, frame, 8, Palette::ground.in(this));
    paintMockApp(painter);
    const auto paintMark = [&](OutputMode::Value mode, auto paint) {
        const qreal shown = m_shown[mode]->value();
        // Leaves out marks that cannot be seen, and with them the blur of the window's shadow on
        // each repaint.
        if (shown <= 0.001)
            return;
        painter.save();
        // A spring can swing past 1, while an opacity ends there. The save and restore around it
        // keep one mark's opacity, pen and font from reaching the next.
        painter.setOpacity(qMin<qreal>(shown, 1));
        (this->*paint)(painter, markRect(mode));
        painter.restore();
    };
    paintMark(OutputMode::preview, &OutputExample::paintFloatingCard);
    paintMark(OutputMode::clipboard, &OutputExample::paintClipboardChip);
    paintMark(OutputMode::window, &OutputExample::paintCentredWindow);
    // Drawn last with a clear fill, so the outline stays on top of everything inside it.
    paintRoundedRect(painter, frame, 8, Qt::transparent, Palette::line.in(this));
}

void OutputExample::paintMockApp(QPainter &painter) const
{
    const QRectF box(mockAppOrigin, mockAppSize);
    paintRoundedRect(painter, box, 6, Palette::surface.in(this), Palette::line.in(this));
    qreal x = box.left() + 8;
    const qreal top = box.top() + 8;
    for (int dot = 0; dot < 3; ++dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::line.in(this));
        painter.drawEllipse(QRectF(x, top, 4, 4));
        x += 4 + 3;
    }
    const QColor faint = Palette::faint.in(this, faintLineOpacity);
    const QColor accent = Palette::accent.in(this);
    const qreal replaced = qBound<qreal>(0, m_shown[OutputMode::replace]->value(), 1);
    // The dots take 30 to 34, so the lines start at 40 and follow every 10 points: the default
    // four at 40, 50, 60 and 70, the second and third being the tinted ones. A width above 170 -
    // 16 = 154 would run into the right padding.
    qreal y = top + 4 + 6;
    for (int position = 0; position < m_lineWidths.size(); ++position) {
        const bool accented = position == 1 || position == 2;
        fillCapsule(painter, QRectF(box.left() + 8, y, m_lineWidths[position], lineHeight),
                    accented ? mix(faint, accent, replaced) : faint);
        y += lineHeight + 6;
    }
}

void OutputExample::paintFloatingCard(QPainter &painter, const QRectF &rect) const
{
    paintRoundedRect(painter, rect, 5, Palette::surface.in(this), Palette::accent.in(this, 0.5));
    const QColor faint = Palette::faint.in(this, faintLineOpacity);
    const std::array<std::pair<qreal, QColor>, 3> lines{{{30, Palette::accent.in(this)}, {52, faint}, {40, faint}}};
    qreal y = rect.top() + 7;
    for (const auto &[width, colour] : lines) {
        fillCapsule(painter, QRectF(rect.left() + 7, y, width, 3), colour);
        y += 3 + 4;
    }
}

void OutputExample::paintClipboardChip(QPainter &painter, const QRectF &rect) const
{
    const QColor accent = Palette::accent.in(this);
    paintRoundedRect(painter, rect, rect.height() / 2, Palette::surface.in(this), Palette::accent.in(this, 0.5));
    const qreal side = symbolSide(9);
    const QRectF symbol(rect.left() + 7, rect.center().y() - side / 2, side, side);
    paintSymbol(painter, QStringLiteral("doc.on.clipboard.fill"), symbol, accent);
    painter.setFont(chipFont());
    painter.setPen(accent);
    painter.drawText(QRectF(symbol.right() + 4, rect.top(), rect.right() - 7 - symbol.right() - 4, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, pasteKeys);
}

void OutputExample::paintCentredWindow(QPainter &painter, const QRectF &rect) const
{
    // The shadow: black at 0.18, blurred by 6, 2 points down.
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp: at a ratio of 2 the 128 by 66 window needs 256 by 132.
    // A new QImage holds undefined pixels, hence the clear fill.
    QImage silhouette((rect.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    silhouette.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is read for the blur.
        QPainter shape(&silhouette);
        shape.setRenderHint(QPainter::Antialiasing);
        shape.scale(ratio, ratio);
        paintRoundedRect(shape, QRectF(QPointF(0, 0), rect.size()), 6, QColor(0, 0, 0, int(0.18 * 255)));
    }
    const QImage shadow = blurred(silhouette, 6 * ratio);
    // The margin the blur added on each side, in points: a shadow 148 wide around the 128 window
    // gives 10. Moving the image back by it keeps the shadow centred, apart from the 2 points
    // down.
    const qreal grown = (shadow.width() / ratio - rect.width()) / 2;
    painter.drawImage(QRectF(rect.left() - grown, rect.top() + 2 - grown, shadow.width() / ratio,
                             shadow.height() / ratio),
                      shadow);

    const QColor accent = Palette::accent.in(this);
    paintRoundedRect(painter, rect, 6, Palette::surface.in(this), Palette::accent.in(this, 0.55));
    const qreal left = rect.left() + 7;
    qreal y = rect.top() + 7;
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(QRectF(left, y, 4, 4));
    fillCapsule(painter, QRectF(left + 4 + 4, y + 0.5, 28, 3), Palette::faint.in(this, 0.5));
    y += 4 + 5;
    fillCapsule(painter, QRectF(left, y, 102, 3), accent);
    y += 3 + 5;
    // This row is 9 high, as tall as the text cursor at its end; the 3-point bar is set 3 down to
    // sit in its middle.
    fillCapsule(painter, QRectF(left, y + 3, 60, 3), accent);
    painter.fillRect(QRectF(left + 60 + 2, y, 1, 9), Palette::ink.in(this));

    const QFontMetricsF metrics(buttonFont());
    const QString title = copyAllTitle();
    // Sized from the title and placed from the bottom right corner, so a longer translation grows
    // to the left.
    const QSizeF button(metrics.horizontalAdvance(title) + 10, metrics.height() + 4);
    const QRectF buttonRect(QPointF(rect.right() - 7 - button.width(), rect.bottom() - 7 - button.height()), button);
    paintRoundedRect(painter, buttonRect, 3, accent);
    painter.setFont(buttonFont());
    painter.setPen(Palette::onAccent.in(this));
    painter.drawText(buttonRect, Qt::AlignCenter, title);
}

} // namespace settings
