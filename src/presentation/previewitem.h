#pragma once

#include <QHash>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace presentation {

/// One result card's content. The creator fills every field and gives a fresh id.
struct PreviewItem {
    QUuid id;
    QString title;
    /// What produced the text: not shown on the card, handed on to the result window.
    QString provider;
    QString text;
    /// Duration of the request in whole milliseconds, shown on the card.
    qint64 elapsedMs = 0;

    bool operator==(const PreviewItem &) const = default;
};

/// The screen corner of the card stack, stored under the user default "previewPosition".
class PreviewPosition {
public:
    enum Value { topRight, topLeft, bottomRight, bottomLeft };

    constexpr PreviewPosition(Value value) : m_value(value) {}

    /// Every corner, in the order the corner picker shows them.
    static const std::array<PreviewPosition, 4> allCases;

    /// Exactly "topRight", "topLeft", "bottomRight" or "bottomLeft"; anything else gives none.
    static std::optional<PreviewPosition> fromRawValue(const QString &raw);
    /// The stored corner; a missing or unrecognised value reads as bottom right.
    static PreviewPosition current();
    static void setCurrent(PreviewPosition position);

    constexpr Value value() const { return m_value; }
    QString rawValue() const;
    constexpr bool isRight() const { return m_value == topRight || m_value == bottomRight; }
    constexpr bool isTop() const { return m_value == topRight || m_value == topLeft; }
    /// Direction of the stack's outer screen edge along x: +1 at the right corners, -1 at the left ones.
    constexpr qreal outward() const { return isRight() ? 1 : -1; }
    /// The corner's name in the interface language.
    QString label() const;

    constexpr bool operator==(const PreviewPosition &) const = default;

private:
    Value m_value;
};

inline size_t qHash(PreviewPosition position, size_t seed = 0)
{
    return qHash(position.rawValue(), seed);
}

} // namespace presentation
