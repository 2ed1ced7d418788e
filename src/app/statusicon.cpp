/*
 * Draws the tray mark in code, for normal and double-density screens, and takes the setup warning
 * from the desktop's icon theme, or from the widget style when the theme has none.
 */
#include "app/statusicon.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

namespace app {

namespace {

QPixmap drawMark(qreal scale)
{
    constexpr qreal side = 18;
    // At scale 2 this is 36 × 36 pixels, while the pixel ratio set next lets the drawing below
    // keep its 18-point coordinates.
    QPixmap pixmap(int(side * scale), int(side * scale));
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(2.25, 2.25, 7.5, 7.5), 2.25, 2.25);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(7, 7, 9.5, 9.5), 2.75, 2.75);
    return pixmap;
}

} // namespace

QIcon menuBarIcon()
{
    // Drawn on the first call, because a pixmap needs the application object to exist.
    static const QIcon icon = [] {
        QIcon mark;
        for (qreal scale : {1.0, 2.0})
            mark.addPixmap(drawMark(scale));
        mark.setIsMask(true);
        return mark;
    }();
    return icon;
}

QIcon setupIncompleteIcon()
{
    return QIcon::fromTheme(QStringLiteral("dialog-warning"),
                            QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
}

} // namespace app
