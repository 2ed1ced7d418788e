#include "platform/linux/moduletextrecognizer.h"
#include "platform/linux/tesseractrecognizer.h"

// The OCR module's one entry point. The application opens the module on its first region read, so that
// the tray process does not carry Tesseract and the libraries it pulls in while it waits.
extern "C" Q_DECL_EXPORT platform::TextRecognizer *tavrenixNewTextRecognizer()
{
    return new platform::TesseractRecognizer;
}
