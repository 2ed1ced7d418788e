#pragma once

#include "platform/textrecognizer.h"

#include <memory>

namespace tesseract {
class TessBaseAPI;
}

namespace platform {

/// Recognition with libtesseract. The engine loads on the first call and stays loaded, reading
/// Vietnamese data when installed (it reads English too), else English.
class TesseractRecognizer final : public TextRecognizer {
public:
    TesseractRecognizer();
    ~TesseractRecognizer() override;

    Recognition recognize(const QImage &image) override;

private:
    bool start();

    std::unique_ptr<tesseract::TessBaseAPI> m_engine;
};

} // namespace platform
