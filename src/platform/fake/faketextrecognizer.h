#pragma once

#include "platform/textrecognizer.h"

#include <optional>

namespace platform {

/// Answers every image with `lines`, or with `failure` when it is set, and keeps the last image.
class FakeTextRecognizer final : public TextRecognizer {
public:
    std::vector<RecognizedLine> lines;
    std::optional<RecognitionFailure> failure;
    QImage lastImage;

    Recognition recognize(const QImage &image) override
    {
        lastImage = image;
        if (failure)
            return *failure;
        return lines;
    }
};

} // namespace platform
