#pragma once

#include "platform/textrecognizer.h"

#include <optional>

namespace platform {

/// Answers every image with `lines`, or with the failure `error` when it is set, and keeps the last image.
class FakeTextRecognizer final : public TextRecognizer {
public:
    std::vector<RecognizedLine> lines;
    std::optional<QString> error;
    QImage lastImage;

    Result<std::vector<RecognizedLine>> recognize(const QImage &image) override
    {
        lastImage = image;
        if (error)
            return Result<std::vector<RecognizedLine>>::failure(*error);
        return lines;
    }
};

} // namespace platform
