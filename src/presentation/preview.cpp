/*
 * Keeps the cards in the state object and drives their lives with timers on the given clock: a
 * push puts a card in front, and expiry, a flick, a close or an expand starts a fade that ends in
 * removal. Cards fade one at a time, and the panel is refitted or hidden only after the gap has
 * closed. Meanwhile a repeating tick compares the pointer's screen with the stack's and moves the
 * stack after a dwell. Timers are not cancelled, so the expiry and tick callbacks first check that
 * their card or generation is still current.
 */
#include "presentation/preview.h"

#include "presentation/cardpanel.h"
#include "presentation/cardview.h"

#include <QClipboard>
#include <QGuiApplication>

namespace presentation {

Preview::Preview(CardScreens &screens, PreviewClock &clock, platform::NaturalScrolling &naturalScrolling,
                 OpenInWindow openInWindow)
    : m_screens(screens)
    , m_clock(clock)
    , m_naturalScrolling(naturalScrolling)
    , m_openInWindow(std::move(openInWindow))
    , m_state(PreviewPosition::current())
{
}

Preview::~Preview()
{
    // Takes the list, its child, along. This runs before the members are destroyed, so the state
    // the list refers to still exists.
    delete m_panel;
}

SwipePanel *Preview::ensurePanel()
{
    if (m_panel)
        return m_panel;
    m_panel = new SwipePanel(m_naturalScrolling);
    m_panel->setOutward(m_state.position().outward());
    // The panel and the list live no longer than the stack, so their callbacks may hold it.
    m_panel->setOnFlick([this](const QUuid &id) { fadeOut(id, true); });
    m_panel->setCardLookup([this](const QPointF &point) { return m_state.cardAt(point); });
    m_list = new PreviewList(m_state,
                             {
                                 [this](const PreviewItem &item) { expand(item); },
                                 [this](const PreviewItem &item) { return copy(item); },
                                 [this](const QUuid &id) { fadeOut(id, false); },
                             },
                             m_panel);
    connect(m_list, &PreviewList::cardRegionChanged, m_panel, [this] {
        // Only the cards take input; a panel without cards keeps one pixel, since an empty mask means none.
        const QRegion cards = m_list->cardRegion();
        m_panel->setMask(cards.isEmpty() ? QRegion(0, 0, 1, 1) : cards);
    });
    m_list->setGeometry(m_panel->rect());
    return m_panel;
}

// Looks the remembered screen up by name each time, since screens come and go; if it is gone, or
// none is remembered, the pointer's screen serves.
std::optional<CardScreen> Preview::stackScreen() const
{
    if (m_screen) {
        for (const CardScreen &screen : m_screens.screens()) {
            if (screen.name == *m_screen)
                return screen;
        }
    }
    return m_screens.underCursor();
}

void Preview::resize()
{
    if (!m_panel)
        return;
    const std::optional<CardScreen> screen = stackScreen();
    if (!screen)
        return;
    const int height = stackHeight(m_state.items());
    // A window cannot be empty; a panel without cards is hidden and keeps its last place.
    if (height == 0)
        return;
    const QRect visible = screen->available;
    const PreviewPosition position = m_state.position();
    // On an area 1920 wide starting at 0, the right side gives 1920 - 422 - 24 = 1474. The panel
    // is wider than the list, so it reaches beyond the area, to 1986.
    const int x = position.isRight() ? visible.x() + visible.width() - listWidth - margin
                                     : visible.x() + margin - SwipePanel::band;
    const int y = position.isTop() ? visible.y() + margin : visible.y() + visible.height() - margin - height;
    m_panel->setGeometry(x, y, panelWidth, height);
    m_list->setGeometry(m_panel->rect());
}

void Preview::push(const PreviewItem &item)
{
    SwipePanel *panel = ensurePanel();
    const std::optional<CardScreen> pointerScreen = m_screens.underCursor();
    // Set before trimming and placing, because both ask stackScreen for the space they have.
    m_screen = pointerScreen ? std::optional<QString>(pointerScreen->name) : std::nullopt;
    startFollowing();
    QList<PreviewItem> items = m_state.items();
    items.prepend(item);
    m_state.setItems(std::move(items));
    trimToScreen();
    resize();
    panel->show();
    panel->raise();
    expire(item.id, lifetimeMs);
}

void Preview::trimToScreen()
{
    const std::optional<CardScreen> screen = stackScreen();
    if (!screen)
        return;
    const int available = screen->available.height() - trimAllowance;
    QList<PreviewItem> items = m_state.items();
    // New cards are prepended, so the oldest go first. The newest stays even if it alone is too
    // tall. An area 1080 high leaves 1032 for the stack.
    while (items.size() >= 2 && stackHeight(items) > available)
        items.removeLast();
    m_state.setItems(std::move(items));
}

void Preview::expire(const QUuid &id, qint64 afterMs)
{
    m_clock.after(afterMs, this, [this, id] {
        // The card may have been closed or expanded long before its time was up.
        if (!m_state.contains(id))
            return;
        if (m_state.dismissing())
            expire(id, expiryRetryMs);   // another card is fading: wait for it
        else
            fadeOut(id, false);
    });
}

void Preview::fadeOut(const QUuid &id, bool drifting)
{
    // A second request is dropped, not queued; only expiry tries again by itself.
    if (m_state.dismissing() || !m_state.contains(id))
        return;
    m_state.setFading(id, drifting ? driftDistance * m_state.position().outward() : 0, 0);
    m_clock.after(drifting ? driftingFadeMs : fadeMs, this, [this, id] { remove(id); });
}

void Preview::remove(const QUuid &id)
{
    m_state.setFading(std::nullopt, 0, 1);
    QList<PreviewItem> items = m_state.items();
    items.removeIf([&](const PreviewItem &item) { return item.id == id; });
    m_state.setItems(std::move(items), true);
    // The panel keeps its size while the remaining cards close the gap. Emptiness is checked when
    // the time is up, so a card pushed in between keeps the panel on screen.
    m_clock.after(collapseMs, this, [this] {
        if (m_state.items().isEmpty()) {
            stopFollowing();
            if (m_panel)
                m_panel->hide();
        }
        resize();
    });
}

void Preview::dismissAll()
{
    stopFollowing();
    m_state.setMoving(false);
    m_state.setItems({});
    m_state.setFading(std::nullopt, 0, 1);
    if (m_panel)
        m_panel->hide();
}

void Preview::changePosition(PreviewPosition position)
{
    PreviewPosition::setCurrent(position);
    moveTo(position);
}

void Preview::moveTo(PreviewPosition position)
{
    m_state.setPosition(position);
    if (m_panel)
        m_panel->setOutward(position.outward());
    resize();
}

bool Preview::copy(const PreviewItem &item)
{
    const std::optional<QString> selection = CardTextView::selection(item.id);
    QGuiApplication::clipboard()->setText(selection.value_or(item.text), QClipboard::Clipboard);
    return !selection;
}

void Preview::expand(const PreviewItem &item)
{
    // Without a callback the card still fades out.
    if (m_openInWindow)
        m_openInWindow(item);
    fadeOut(item.id, false);
}

void Preview::startFollowing()
{
    if (m_following)
        return;
    m_following = true;
    scheduleTick(++m_followGeneration);
}

void Preview::stopFollowing()
{
    m_following = false;
    // The waiting tick cannot be cancelled; a new generation number makes it end its chain when it
    // fires.
    ++m_followGeneration;
    m_pending.reset();
}

void Preview::scheduleTick(quint64 generation)
{
    m_clock.after(followIntervalMs, this, [this, generation] {
        if (generation != m_followGeneration)
            return;   // stopped, or restarted with a timer of its own
        tick();
        scheduleTick(generation);
    });
}

// Moves the stack only after the pointer has stayed on one other screen. With ticks every 200 ms
// and a dwell of 350, the first sighting starts the count, the next tick (200) waits, and the one
// after (400) moves.
void Preview::tick()
{
    if (m_state.moving())
        return;
    const std::optional<CardScreen> pointer = m_screens.underCursor();
    if (!pointer)
        return;
    if (m_screen == pointer->name) {
        // Back on the stack's own screen: a later visit elsewhere starts counting from zero.
        m_pending.reset();
        return;
    }
    if (m_pending && m_pending->screen == pointer->name) {
        if (m_clock.nowMs() - m_pending->sinceMs >= dwellMs) {
            m_pending.reset();
            moveTo(*pointer);
        }
        return;
    }
    // A first sighting, or a change to yet another screen, which restarts the count.
    m_pending = Pending{pointer->name, m_clock.nowMs()};
}

void Preview::moveTo(const CardScreen &screen)
{
    // Tick does nothing while this is set, so no second move can start before the cards have
    // arrived.
    m_state.setMoving(true);
    // The name is copied because `screen` refers to a local of tick that is gone when the timer
    // fires.
    m_clock.after(moveOutMs, this, [this, name = screen.name] {
        m_screen = name;
        resize();
        m_state.setMoving(false);
    });
}

} // namespace presentation
