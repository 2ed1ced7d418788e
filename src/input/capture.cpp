/*
 * Names the capture methods for storage and for display, and lays out one request's diagnostics as
 * labelled rows. captureMethodFrom searches through rawValue, so the stored spelling is defined in
 * one place; displayName can change with the language and does not serve as a stored value.
 */
#include "capture.h"

#include "model/language.h"

namespace input {

QString rawValue(CaptureMethod method)
{
    switch (method) {
    case CaptureMethod::accessibility:
        return QStringLiteral("AX");
    case CaptureMethod::clipboard:
        return QStringLiteral("Clipboard");
    case CaptureMethod::ocr:
        return QStringLiteral("OCR");
    }
    return {};
}

QString displayName(CaptureMethod method)
{
    switch (method) {
    case CaptureMethod::accessibility:
        return Language::pick(QStringLiteral("accessibility"), QStringLiteral("trợ năng"));
    case CaptureMethod::clipboard:
        return QStringLiteral("clipboard");
    case CaptureMethod::ocr:
        return QStringLiteral("OCR");
    }
    return {};
}

std::optional<CaptureMethod> captureMethodFrom(const QString &raw)
{
    // A new method has to be added here by hand: the compiler does not check this list, and a
    // stored value missing from it reads back as absent.
    for (auto method : {CaptureMethod::accessibility, CaptureMethod::clipboard, CaptureMethod::ocr}) {
        if (rawValue(method) == raw)
            return method;
    }
    return std::nullopt;
}

// Members are initialised in the order of their declaration, where ax comes before the two that
// copy it.
CaptureDiagnostics::CaptureDiagnostics()
    : ax(Language::pick(QStringLiteral("not tried"), QStringLiteral("chưa thử")))
    , clipboard(ax)
    , ocr(ax)
{
}

std::vector<std::pair<QString, QString>> CaptureDiagnostics::rows() const
{
    std::vector<std::pair<QString, QString>> rows{{QStringLiteral("app"), appName}};
    // A region read shows only its OCR row; the other two methods play no part in it.
    if (source == TextSource::ocr) {
        rows.emplace_back(QStringLiteral("OCR"), ocr);
    } else {
        rows.emplace_back(displayName(CaptureMethod::accessibility), ax);
        rows.emplace_back(QStringLiteral("clipboard"), clipboard);
    }
    if (secureInput)
        rows.emplace_back(QStringLiteral("secure input"),
                          Language::pick(QStringLiteral("ON — synthetic keys are blocked"),
                                         QStringLiteral("ĐANG BẬT — phím giả bị chặn")));
    rows.emplace_back(Language::pick(QStringLiteral("time"), QStringLiteral("thời gian")),
                      QString::number(totalMs) + QStringLiteral(" ms"));
    return rows;
}

} // namespace input
