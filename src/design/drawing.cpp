/*
 * Turns design measurements and colours into fonts, tinted symbol pictures, rounded shapes and
 * blended colours. A symbol's SVG text comes from a process-wide table, has its strokes rewritten
 * for the weight, and is rendered, tinted and kept in QPixmapCache, so a repeat paint under the
 * same key skips the rendering. The shape and colour helpers keep no state of their own.
 */
#include "drawing.h"

#include <QFontDatabase>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QScreen>
#include <QSvgRenderer>

namespace design {

QFont uiFont(qreal points, QFont::Weight weight, FontDesign design)
{
    QFont font = design == FontDesign::monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                   : QGuiApplication::font();
    // Point sizes scale with the screen's logical DPI; convert so that the text is `points` logical pixels.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // At 96 dpi, 16 logical pixels become 12 points; at 120 dpi they become 9.6, which gives the
    // same pixel height.
    font.setPointSizeF(points * 72.0 / dpi);
    font.setWeight(weight);
    return font;
}

qreal symbolSide(qreal points)
{
    return points * 1.25;
}

namespace {
QString symbolPath(const QString &name)
{
    return QStringLiteral(":/tavrenix/symbols/%1.svg").arg(name);
}

qreal strokeWidth(QFont::Weight weight)
{
    if (weight >= QFont::Bold)
        return 2.5;
    if (weight >= QFont::DemiBold)
        return 2.2;
    if (weight >= QFont::Medium)
        return 1.9;
    return 1.6;
}

// The SVG text of a symbol, read once; its strokes are written at width 2 and rewritten per weight.
const QByteArray &symbolSource(const QString &name)
{
    static QHash<QString, QByteArray> sources;
    auto it = sources.find(name);
    if (it == sources.end()) {
        QFile file(symbolPath(name));
        // A file that can't be opened is stored as an empty array, so it is tried only once and
        // paintSymbol then draws nothing.
        it = sources.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return *it;
}

// Black parts of a symbol take the tint; white parts are cut out of it.
QImage tinted(const QImage &image, const QColor &color)
{
    // Straight alpha is needed: in a premultiplied image a half-transparent white pixel would read
    // as mid grey and be partly tinted.
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb tint = color.rgb();
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb px = line[x];
            // Coverage grows with opacity and darkness: opaque black gives 255, opaque white 0,
            // and opaque grey 128 gives 127, which a tint of alpha 128 lowers to 63.
            const int coverage = qAlpha(px) * (255 - qGray(px)) / 255;
            line[x] = qRgba(qRed(tint), qGreen(tint), qBlue(tint), coverage * color.alpha() / 255);
        }
    }
    return result;
}
} // namespace

QRectF squareAround(const QPointF &centre, qreal side)
{
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

void paintSymbol(QPainter &painter, const QString &name, const QRectF &box, const QColor &color, QFont::Weight weight)
{
    const QByteArray &source = symbolSource(name);
    if (source.isEmpty() || box.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal side = qMin(box.width(), box.height());
    // Rounded up to whole device pixels: a side of 17 at ratio 1.5 needs 25.5, so 26 are rendered
    // and drawn into the 17-wide square.
    const int pixels = qCeil(side * ratio);
    const QString key = QStringLiteral("tvx-symbol:%1:%2:%3:%4").arg(name).arg(pixels).arg(int(weight)).arg(color.rgba());
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        QByteArray svg = source;
        // The match is on this exact text, so a stroke written with another width keeps it at
        // every weight.
        svg.replace("stroke-width=\"2\"", "stroke-width=\"" + QByteArray::number(strokeWidth(weight)) + "\"");
        QSvgRenderer renderer(svg);
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // The inner scope ends this painter before the image is read for tinting.
            QPainter svgPainter(&image);
            svgPainter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&svgPainter);
        }
        pixmap = QPixmap::fromImage(tinted(image, color));
        QPixmapCache::insert(key, pixmap);
    }
    pixmap.setDevicePixelRatio(ratio);
    painter.drawPixmap(squareAround(box.center(), side), pixmap, QRectF(pixmap.rect()));
}

void paintRoundedRect(QPainter &painter, const QRectF &rect, qreal radius, const QColor &fill, const QColor &border,
                      qreal borderWidth)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect, radius, radius);
    if (border.isValid() && border.alpha() > 0 && borderWidth > 0) {
        // Drawn inside the edge: the path inset by half the line width.
        const qreal half = borderWidth / 2;
        QPen pen(border, borderWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // With width 1 and radius 5, the line's centre runs 0.5 inside the edge at radius 4.5, so
        // the stroke's outer side follows the filled shape.
        painter.drawRoundedRect(rect.adjusted(half, half, -half, -half), qMax(0.0, radius - half), qMax(0.0, radius - half));
    }
    painter.restore();
}

QColor mix(const QColor &from, const QColor &to, qreal t)
{
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    // A spring that overshoots can pass a `t` outside 0 to 1. Alpha is clamped because fromRgbF
    // accepts no alpha outside that range.
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()), lerp(from.blueF(), to.blueF()),
                            qBound(0.0f, lerp(from.alphaF(), to.alphaF()), 1.0f));
}

QColor faded(QColor color, qreal opacity)
{
    color.setAlphaF(float(qBound(0.0, color.alphaF() * opacity, 1.0)));
    return color;
}

} // namespace design
