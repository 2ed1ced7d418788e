#pragma once

#include "design/motion.h"
#include "presentation/previewitem.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QTextEdit>
#include <QUuid>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace presentation {

class PreviewState;

/// Height of a card's text area for `text`: the text laid out 392 wide in the card font, plus 14 above and
/// below, at most 190. The card's text view uses the same layout, so the panel always fits the list exactly.
int cardTextHeight(const QString &text);
/// A card's height: its header (27), divider (1) and text area.
int cardHeight(const QString &text);
/// Heights of the cards plus the gaps between them; 0 for no cards.
int stackHeight(const QList<PreviewItem> &items);

/// A card's text: read-only, selectable, scrolled vertically without a visible scroller. Sideways wheel events
/// are swallowed, so a two-finger swipe never scrolls the text sideways. Main thread.
class CardTextView final : public QTextEdit {
    Q_OBJECT

public:
    CardTextView(const QUuid &itemID, const QString &text, QWidget *parent = nullptr);

    QUuid itemID() const { return m_itemID; }
    /// The text selected in the card `id`, when that card's text view is the one whose selection the user set
    /// last; none otherwise or when nothing is selected there.
    static std::optional<QString> selection(const QUuid &id);

    static constexpr qreal fontPoints = 12.5;
    static constexpr int inset = 14;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void applyColors();

    QUuid m_itemID;
    static QPointer<CardTextView> s_lastSelecting;
};

/// One card: a header with the title, the request's duration and the expand, copy and close buttons, a divider
/// and the text. It lights its border and a grip on its outer edge under the pointer. Main thread.
class PreviewCard final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> expand;
        /// True when the whole text was copied, which closes the card.
        std::function<bool()> copy;
        std::function<void()> close;
    };

    PreviewCard(const PreviewItem &item, PreviewPosition position, Actions actions, QWidget *parent = nullptr);

    const PreviewItem &item() const { return m_item; }
    /// The stack's corner decides the outer edge (grip) and the swipe direction named by the close button.
    void setPosition(PreviewPosition position);
    CardTextView *textView() const { return m_text; }
    QAbstractButton *expandButton() const { return m_expand; }
    QAbstractButton *copyButton() const { return m_copy; }
    QAbstractButton *closeButton() const { return m_close; }
    qreal hover() const { return m_hover.value(); }

    /// Slides in from 14 points on the side away from the corner, growing from 0.94, fading in.
    void enter();
    /// Opacity and horizontal offset while the card fades out.
    void setFadePose(qreal opacity, qreal drift);
    /// Where the card is drawn now in its parent: its geometry moved and scaled by its entrance and fade.
    QRectF drawnGeometry() const;
    /// Moves the card to `y` in its parent, with the gap-closing spring or at once.
    void moveToY(int y, bool animated);
    int targetY() const { return qRound(m_y.target()); }

    static constexpr int width = 420;
    static constexpr int headerHeight = 27;
    static constexpr int radius = 13;

signals:
    /// The card moved or its drawn offset changed.
    void poseChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void applyPose();
    void setHovering(bool hovering);

    PreviewItem m_item;
    PreviewPosition m_position;
    Actions m_actions;
    CardTextView *m_text;
    QAbstractButton *m_expand;
    QAbstractButton *m_copy;
    QAbstractButton *m_close;
    design::SpringValue m_hover{0};
    design::SpringValue m_enter{1};
    design::SpringValue m_y{0, 0.5};
    qreal m_fadeOpacity = 1;
    qreal m_drift = 0;
    design::Pose m_pose;
    QPointer<design::MotionEffect> m_effect;
};

/// The cards of the observed stack, laid out at the panel's corner: newest first from the corner at the bottom
/// corners, oldest first at the top ones, so the oldest card is always the one nearest the corner. It animates
/// arrivals, the fading card, closing gaps and screen changes, and reports each card's frame to the state.
/// Main thread.
class PreviewList final : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const PreviewItem &)> expand;
        /// True when the whole text was copied.
        std::function<bool(const PreviewItem &)> copy;
        std::function<void(const QUuid &)> close;
    };

    PreviewList(PreviewState &state, Actions actions, QWidget *parent = nullptr);

    /// `items` (newest first) in the order they are shown from top to bottom at `position`.
    static QList<PreviewItem> ordered(const QList<PreviewItem> &items, PreviewPosition position);

    /// The cards from top to bottom.
    QList<PreviewCard *> cards() const;
    PreviewCard *card(const QUuid &id) const { return m_cards.value(id); }
    /// Where the cards are drawn now, in this widget's coordinates: the part of the panel that takes input.
    QRegion cardRegion() const;

    static constexpr int spacing = 9;
    static constexpr int band = 90;

signals:
    void cardRegionChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void syncCards(bool collapse);
    void layoutCards(bool animated);
    void followFading();
    void followMoving(bool moving);
    void applyMovingPose(qreal progress);

    PreviewState &m_state;
    Actions m_actions;
    QHash<QUuid, PreviewCard *> m_cards;
    std::optional<QUuid> m_fading;
    QVariantAnimation m_fade;
    QVariantAnimation m_move;
    QPointer<design::MotionEffect> m_moveEffect;
};

} // namespace presentation
