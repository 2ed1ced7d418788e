#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

/// Black text on white, as a screen shows it: each text drawn with its baseline at the given point.
QImage textImage(QSize size, const std::vector<std::pair<QPoint, QString>> &texts, int pixelSize = 16);

/// `lines` one under another with a small margin, the image just large enough to hold them.
QImage linesImage(const QStringList &lines, int pixelSize = 16);
