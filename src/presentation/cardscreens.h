#pragma once

#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace presentation {

/// One screen as the card stack places itself on it.
struct CardScreen {
    /// Identifies the screen while it is connected.
    QString name;
    QRect geometry;
    /// The part not taken by panels and docks.
    QRect available;

    bool operator==(const CardScreen &) const = default;
};

/// The screens and which one the pointer is on, so that the stack can be placed and moved on fake screens in
/// tests. Main thread.
class CardScreens {
public:
    CardScreens() = default;
    CardScreens(const CardScreens &) = delete;
    CardScreens &operator=(const CardScreens &) = delete;
    virtual ~CardScreens() = default;

    /// The connected screens; empty when there are none.
    virtual std::vector<CardScreen> screens() const = 0;
    /// The screen that holds the pointer, else the primary screen; none without screens.
    virtual std::optional<CardScreen> underCursor() const = 0;
};

/// The application's screens as Qt reports them.
class QtCardScreens final : public CardScreens {
public:
    std::vector<CardScreen> screens() const override;
    std::optional<CardScreen> underCursor() const override;
};

} // namespace presentation
