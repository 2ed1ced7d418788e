#pragma once

#include "platform/textrecognizer.h"

#include <QString>

#include <memory>

namespace platform {

/// Recognition by the OCR module (libtavrenix-ocr.so, beside the application), opened on the first call.
/// The module stays loaded for the life of the process.
class ModuleTextRecognizer final : public TextRecognizer {
public:
    /// The module's file name, and the name of its entry point.
    static constexpr const char *moduleName = "libtavrenix-ocr.so";
    static constexpr const char *entryPoint = "tavrenixNewTextRecognizer";

    /// `modulePath` empty: the module beside the running executable.
    explicit ModuleTextRecognizer(QString modulePath = {});
    ~ModuleTextRecognizer() override;

    Recognition recognize(const QImage &image) override;

private:
    bool load();

    QString m_modulePath;
    std::unique_ptr<TextRecognizer> m_engine;
};

} // namespace platform
