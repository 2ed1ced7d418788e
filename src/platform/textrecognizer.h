#pragma once

#include "platform/result.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <vector>

namespace platform {

/// One line of recognised text and where it sits in the image (pixels, y growing downwards).
struct RecognizedLine {
    QString text;
    QRect box;
};

/// Reads the text in an image.
class TextRecognizer {
public:
    TextRecognizer() = default;
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;
    virtual ~TextRecognizer() = default;

    /// The lines of text found in `image`, in the engine's reading order (possibly none). One thread
    /// at a time (the pipeline); the first call may take a while to load the engine. Failure: the
    /// engine cannot start or cannot read the image, as a ready message.
    virtual Result<std::vector<RecognizedLine>> recognize(const QImage &image) = 0;
};

} // namespace platform
