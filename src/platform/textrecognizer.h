#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <variant>
#include <vector>

namespace platform {

/// One line of recognised text and where it sits in the image (pixels, y growing downwards).
struct RecognizedLine {
    QString text;
    QRect box;
};

/// Why an image gave no lines; the caller words it for the user.
enum class RecognitionFailure {
    unavailable, ///< the engine or its language data is not installed
    unreadable,  ///< the engine could not read the image
    replaced,    ///< the engine was not loaded yet when an update replaced this copy, whose module is now another version's
};

/// The lines found in an image, or why there are none.
using Recognition = std::variant<std::vector<RecognizedLine>, RecognitionFailure>;

/// Reads the text in an image.
class TextRecognizer {
public:
    TextRecognizer() = default;
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;
    virtual ~TextRecognizer() = default;

    /// The lines of text found in `image`, in the engine's reading order (possibly none). One thread
    /// at a time (the pipeline); the first call may take a while to load the engine. Failure: the
    /// engine cannot start or cannot read the image.
    virtual Recognition recognize(const QImage &image) = 0;
};

} // namespace platform
