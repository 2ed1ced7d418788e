/*
 * Names the four corners as fixed texts, reads and writes the chosen one in the user defaults, and
 * supplies its label in Vietnamese or English.
 */
#include "presentation/previewitem.h"

#include "model/language.h"
#include "platform/userdefaults.h"

namespace presentation {

const std::array<PreviewPosition, 4> PreviewPosition::allCases{topRight, topLeft, bottomRight, bottomLeft};

// These texts are the stored format and also feed qHash(). If one is renamed, a value saved under
// the old text no longer matches and current() falls back to bottom right.
QString PreviewPosition::rawValue() const
{
    switch (m_value) {
    case topRight:
        return QStringLiteral("topRight");
    case topLeft:
        return QStringLiteral("topLeft");
    case bottomRight:
        return QStringLiteral("bottomRight");
    case bottomLeft:
        return QStringLiteral("bottomLeft");
    }
    return {};
}

std::optional<PreviewPosition> PreviewPosition::fromRawValue(const QString &raw)
{
    // Compares against rawValue() itself, so the two directions cannot drift apart. The match is
    // case-sensitive: "TopLeft" gives none.
    for (PreviewPosition position : allCases) {
        if (position.rawValue() == raw)
            return position;
    }
    return std::nullopt;
}

PreviewPosition PreviewPosition::current()
{
    return fromRawValue(platform::UserDefaults::string(platform::DefaultsKey::previewPosition))
        .value_or(bottomRight);
}

void PreviewPosition::setCurrent(PreviewPosition position)
{
    platform::UserDefaults::setValue(platform::DefaultsKey::previewPosition, position.rawValue());
}

QString PreviewPosition::label() const
{
    switch (m_value) {
    case topRight:
        return Language::pick(QStringLiteral("Top right"), QStringLiteral("Trên phải"));
    case topLeft:
        return Language::pick(QStringLiteral("Top left"), QStringLiteral("Trên trái"));
    case bottomRight:
        return Language::pick(QStringLiteral("Bottom right"), QStringLiteral("Dưới phải"));
    case bottomLeft:
        return Language::pick(QStringLiteral("Bottom left"), QStringLiteral("Dưới trái"));
    }
    return {};
}

} // namespace presentation
