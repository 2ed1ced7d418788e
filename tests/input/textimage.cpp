/*
 * Draws black text on a white image for tests that need a picture of text. linesImage measures its
 * lines, gives each a baseline and hands them to textImage, which paints with the same font and
 * pixel size.
 */
#include "textimage.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

namespace {

QFont screenFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

QImage textImage(QSize size, const std::vector<std::pair<QPoint, QString>> &texts, int pixelSize)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(screenFont(pixelSize));
    painter.setPen(Qt::black);
    for (const auto &[baseline, text] : texts)
        painter.drawText(baseline, text);
    return image;
}

QImage linesImage(const QStringList &lines, int pixelSize)
{
    const QFontMetrics metrics(screenFont(pixelSize));
    constexpr int margin = 10;
    const int lineHeight = metrics.height() + 4;
    int width = 0;
    std::vector<std::pair<QPoint, QString>> texts;
    for (int i = 0; i < lines.size(); ++i) {
        width = std::max(width, metrics.horizontalAdvance(lines[i]));
        texts.emplace_back(QPoint(margin, margin + metrics.ascent() + i * lineHeight), lines[i]);
    }
    return textImage(QSize(width + 2 * margin, int(lines.size()) * lineHeight + 2 * margin), texts, pixelSize);
}
