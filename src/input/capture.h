#pragma once

#include "model/trigger.h"
#include "platform/accessibility.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace input {

/// How a text was captured; stored by its raw value "AX", "Clipboard" or "OCR".
enum class CaptureMethod { accessibility, clipboard, ocr };

QString rawValue(CaptureMethod method);
/// The method as the result card names it, in the resolved language.
QString displayName(CaptureMethod method);
/// Exactly the three raw values; anything else is absent.
std::optional<CaptureMethod> captureMethodFrom(const QString &raw);

/// One captured text with how and where it was read.
struct Capture {
    QString text;                          // never empty
    CaptureMethod method = CaptureMethod::clipboard;
    platform::ElementRef element;          // the element read through accessibility; writing back uses it
    std::optional<QString> bundleID;
    std::optional<QString> appName;
    bool formatted = false;                // the clipboard also held HTML or RTF (clipboard captures only)
    std::optional<QString> windowTitle;    // filled by the shell after the read
};

/// The report of one request's capture, shown as rows in the HUD with advanced options on. The initial
/// texts are in the language resolved when the record is made.
struct CaptureDiagnostics {
    CaptureDiagnostics();

    QString appName = QStringLiteral("?");
    QString bundleID = QStringLiteral("?");
    TextSource source = TextSource::selection; // ocr for a recognised screen region
    QString ax;
    QString clipboard;
    QString ocr;
    qint64 totalMs = 0;
    bool secureInput = false;

    /// Label-value pairs in display order.
    std::vector<std::pair<QString, QString>> rows() const;
};

} // namespace input
