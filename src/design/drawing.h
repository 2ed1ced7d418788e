#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

class QPainter;

namespace design {

enum class FontDesign { standard, rounded, monospaced };

/// The application font at `points` logical pixels (a design point is one logical pixel). The rounded design
/// falls back to the application font where no rounded face is installed.
QFont uiFont(qreal points, QFont::Weight weight = QFont::Normal, FontDesign design = FontDesign::standard);

/// The side of the square a symbol takes beside text of `points`.
qreal symbolSide(qreal points);
/// The square of `side` centred on `centre`: where a symbol of that size goes.
QRectF squareAround(const QPointF &centre, qreal side);
/// Draws the bundled symbol `name` (the system symbol names the designs use) centred in `box`, tinted `color`;
/// heavier weights draw thicker strokes. Unknown names draw nothing.
void paintSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &color,
                 QFont::Weight weight = QFont::Medium);

/// A rounded rectangle filled with `fill` and, when `border` is valid, stroked inside its edge at `borderWidth`.
void paintRoundedRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill,
                      const QColor &border = QColor(), qreal borderWidth = 1);

/// `from` blended towards `to` by `t` (0 gives `from`), alpha included.
QColor mix(const QColor &from, const QColor &to, qreal t);
/// `color` with its alpha multiplied by `opacity`.
QColor faded(QColor color, qreal opacity);

} // namespace design
