/*
 * Recognition is handed to an engine object made by a shared library that is opened lazily. The
 * first recognize() call checks for a replaced program, then loads the module, and later calls go
 * straight to the kept engine. A module that cannot be opened leaves no engine, so the next call
 * tries again.
 */
#include "platform/linux/moduletextrecognizer.h"

#include "platform/log.h"
#include "platform/programfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace platform {

ModuleTextRecognizer::ModuleTextRecognizer(QString modulePath)
    : m_modulePath(modulePath.isEmpty()
                       ? QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(moduleName))
                       : std::move(modulePath))
{
}

ModuleTextRecognizer::~ModuleTextRecognizer() = default;

bool ModuleTextRecognizer::load()
{
    // Never unloaded: the engine's code lives in the module.
    QLibrary module(m_modulePath);
    using Factory = TextRecognizer *(*)();
    // resolve() loads the library on demand, so a missing file and a missing symbol both show up
    // here as null.
    auto factory = reinterpret_cast<Factory>(module.resolve(entryPoint));
    if (!factory) {
        log(QStringLiteral("OCR: không mở được mô-đun %1: %2").arg(m_modulePath, module.errorString()));
        return false;
    }
    m_engine.reset(factory());
    return true;
}

Recognition ModuleTextRecognizer::recognize(const QImage &image)
{
    // Code of another version is never loaded into this process.
    if (!m_engine && isProgramReplaced())
        return RecognitionFailure::replaced;
    if (!m_engine && !load())
        return RecognitionFailure::unavailable;
    return m_engine->recognize(image);
}

} // namespace platform
