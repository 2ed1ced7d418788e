#include "platform/linux/tesseractrecognizer.h"

#include "platform/log.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace platform {

namespace {

// The Vietnamese model alone reads English and Vietnamese; combining it with English loses diacritics.
constexpr const char *languagesByPreference[] = {"vie", "eng"};
// Screen text is small (10 to 16 pixels high); the engine reads it far better enlarged.
constexpr int upscale = 2;
constexpr int screenDpi = 96;

QImage prepared(const QImage &image)
{
    QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    return gray.scaled(gray.size() * upscale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

TesseractRecognizer::TesseractRecognizer() = default;
TesseractRecognizer::~TesseractRecognizer()
{
    if (m_engine)
        m_engine->End();
}

bool TesseractRecognizer::start()
{
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    for (const char *language : languagesByPreference) {
        if (engine->Init(nullptr, language) == 0) {
            engine->SetPageSegMode(tesseract::PSM_AUTO);
            log(QStringLiteral("OCR: đã nạp Tesseract với ngôn ngữ %1").arg(QLatin1String(language)));
            m_engine = std::move(engine);
            return true;
        }
    }
    log(QStringLiteral("OCR: Tesseract không có dữ liệu tiếng Việt hay tiếng Anh"));
    return false;
}

Recognition TesseractRecognizer::recognize(const QImage &image)
{
    if (!m_engine && !start())
        return RecognitionFailure::unavailable;

    // The engine's parallel loops spin on every core and, on a busy machine, can take seconds instead of
    // a tenth of one. OMP_THREAD_LIMIT would be read only when the library loads, so run them serially here.
    omp_set_max_active_levels(0);

    const QImage page = prepared(image);
    m_engine->SetImage(page.constBits(), page.width(), page.height(), 1, int(page.bytesPerLine()));
    m_engine->SetSourceResolution(screenDpi * upscale);
    if (m_engine->Recognize(nullptr) != 0) {
        m_engine->Clear();
        return RecognitionFailure::unreadable;
    }

    std::vector<RecognizedLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(m_engine->GetIterator());
    constexpr auto level = tesseract::RIL_TEXTLINE;
    if (it && !it->Empty(level)) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(level));
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!text || !it->BoundingBox(level, &left, &top, &right, &bottom))
                continue;
            lines.push_back({QString::fromUtf8(text.get()).trimmed(),
                             QRect(left / upscale, top / upscale, (right - left) / upscale, (bottom - top) / upscale)});
        } while (it->Next(level));
    }
    m_engine->Clear();
    return lines;
}

} // namespace platform
