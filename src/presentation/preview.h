#pragma once

#include "presentation/cardscreens.h"
#include "presentation/previewclock.h"
#include "presentation/previewitem.h"
#include "presentation/previewstate.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>

namespace platform {
class NaturalScrolling;
}

namespace presentation {

class PreviewList;
class SwipePanel;

/// The stack of floating result cards at one corner of the screen under the pointer. A card leaves when its
/// lifetime ends, when the user closes, copies or expands it, or flicks it toward the screen edge; the stack
/// follows the pointer to another screen once the pointer has stayed there a moment. Main thread only.
class Preview final : public QObject {
    Q_OBJECT

public:
    /// Opens a card in the result window.
    using OpenInWindow = std::function<void(const PreviewItem &)>;

    /// The process's stack on the real screens and clock, expanding into the shared result window; created on
    /// first use and kept for the life of the process.
    static Preview &shared();

    /// Starts at the stored corner (`PreviewPosition::current()`). `naturalScrolling` tells the panel which way
    /// a swipe went; it must outlive the stack.
    Preview(CardScreens &screens, PreviewClock &clock, platform::NaturalScrolling &naturalScrolling,
            OpenInWindow openInWindow);
    ~Preview() override;

    PreviewState &state() { return m_state; }
    /// The panel; null until the first push.
    SwipePanel *panel() const { return m_panel; }
    /// The card list inside the panel; null until the first push.
    PreviewList *list() const { return m_list; }

    /// Shows a new card at the front of the stack on the pointer's screen.
    void push(const PreviewItem &item);
    /// Removes every card at once, without animation, and hides the panel.
    void dismissAll();
    /// Stores `position` as the user's corner and moves the cards there at once.
    void changePosition(PreviewPosition position);
    /// Moves the cards to `position` at once without storing it.
    void moveTo(PreviewPosition position);
    /// Measures the cards and places the panel at the corner of the stack's screen.
    void resize();

    /// Fades a card out (drifting toward the outer edge for a flick) and then removes it. Dropped while another
    /// card fades or when the card is gone.
    void fadeOut(const QUuid &id, bool drifting);
    /// Copies the card's selected text, or its whole text when nothing is selected; true when the whole text was.
    bool copy(const PreviewItem &item);
    /// Opens the card in the result window and fades it out.
    void expand(const PreviewItem &item);

    /// True while the stack watches for the pointer moving to another screen.
    bool isFollowing() const { return m_following; }

    static constexpr int margin = 24;
    static constexpr qint64 dwellMs = 350;
    static constexpr qint64 lifetimeMs = 60000;
    static constexpr qint64 followIntervalMs = 200;
    static constexpr qint64 fadeMs = 160;
    static constexpr qint64 driftingFadeMs = 240;
    /// The gap-closing spring's response plus a little, after which the panel fits the remaining cards.
    static constexpr qint64 collapseMs = 280;
    static constexpr qint64 expiryRetryMs = 300;
    static constexpr qint64 moveOutMs = 160;
    /// Horizontal distance a flicked card drifts toward the outer edge while it fades.
    static constexpr qreal driftDistance = 64;
    /// Room kept free of cards when the stack is trimmed to the screen's height.
    static constexpr int trimAllowance = 48;
    static constexpr int listWidth = 422;
    static constexpr int panelWidth = 512;

private:
    SwipePanel *ensurePanel();
    std::optional<CardScreen> stackScreen() const;
    void trimToScreen();
    void expire(const QUuid &id, qint64 afterMs);
    void remove(const QUuid &id);
    void startFollowing();
    void stopFollowing();
    void scheduleTick(quint64 generation);
    void tick();
    void moveTo(const CardScreen &screen);

    struct Pending {
        QString screen;
        qint64 sinceMs;
    };

    CardScreens &m_screens;
    PreviewClock &m_clock;
    platform::NaturalScrolling &m_naturalScrolling;
    OpenInWindow m_openInWindow;
    PreviewState m_state;
    SwipePanel *m_panel = nullptr;   // owned; created on the first push
    PreviewList *m_list = nullptr;
    std::optional<QString> m_screen;
    std::optional<Pending> m_pending;
    bool m_following = false;
    quint64 m_followGeneration = 0;
};

} // namespace presentation
