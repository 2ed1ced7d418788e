/*
 * Maps output modes to the names stored in presets and to the texts shown to the user, and maps
 * stored names back to modes. Stored names do not depend on the language, while labels and hints
 * go through `Language::pick` on each call. In the switches the window mode leaves by `break` and
 * is answered after the switch, so a value outside the enum also comes out as window.
 */
#include "preset.h"

#include "language.h"

QString OutputMode::rawValue(Value value)
{
    switch (value) {
    case replace: return QStringLiteral("replace");
    case preview: return QStringLiteral("preview");
    case clipboard: return QStringLiteral("clipboard");
    case window: break;
    }
    return QStringLiteral("window");
}

// Compares against rawValue() for the modes in `allCases`, so a mode left out of that array could
// be written but not read back. The match is exact: "window" is found, "Window" and an empty text
// give nothing.
std::optional<OutputMode::Value> OutputMode::fromRawValue(const QString &raw)
{
    for (const Value value : allCases)
        if (rawValue(value) == raw)
            return value;
    return std::nullopt;
}

QString OutputMode::label(Value value)
{
    switch (value) {
    case replace: return Language::pick(QStringLiteral("Replace"), QStringLiteral("Thay tại chỗ"));
    case preview: return Language::pick(QStringLiteral("Preview"), QStringLiteral("Chỉ xem"));
    case clipboard: return Language::pick(QStringLiteral("Copy"), QStringLiteral("Copy"));
    case window: break;
    }
    return Language::pick(QStringLiteral("Window"), QStringLiteral("Cửa sổ"));
}

QString OutputMode::hint(Value value)
{
    switch (value) {
    case replace:
        return Language::pick(QStringLiteral("Overwrites the selection."), QStringLiteral("Ghi đè vùng đang chọn."));
    case preview:
        return Language::pick(
            QStringLiteral("Shows the result in a floating card; swipe with two fingers to dismiss."),
            QStringLiteral("Hiện kết quả trong một thẻ nổi, vuốt hai ngón để đóng."));
    case clipboard:
        return Language::pick(QStringLiteral("Puts the result on the clipboard and leaves the document alone."),
                              QStringLiteral("Đưa kết quả vào clipboard, tài liệu giữ nguyên."));
    case window: break;
    }
    return Language::pick(
        QStringLiteral("Opens a window in the middle of the screen that shows JSON, YAML, HTML… as what they are, "
                       "then copy. The document is left alone."),
        QStringLiteral("Mở một cửa sổ giữa màn hình: JSON, YAML, HTML… hiện đúng dạng của nó, rồi copy. "
                       "Tài liệu giữ nguyên."));
}
