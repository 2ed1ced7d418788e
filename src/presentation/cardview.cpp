/*
 * Draws a stack of result cards and keeps it in step with the observed state. A change in the
 * state's items makes the list create or drop card widgets, place them, and report their resting
 * frames back to the state. Each card combines its entrance and fade into one pose, and its pose
 * changes are passed on by the list as region changes, so that the input area can follow what is
 * drawn. Text heights are measured before a widget exists, so the measuring functions and the text
 * view must keep the same font, wrapping and insets. Fading and moving out run on separate
 * animations of the list.
 */
#include "presentation/cardview.h"

#include "design/drawing.h"
#include "design/palette.h"
#include "model/language.h"
#include "presentation/preview.h"
#include "presentation/previewstate.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>

namespace presentation {

namespace {

constexpr int textWidth = PreviewCard::width - 2 * CardTextView::inset;
constexpr int maxTextHeight = 190;
constexpr qreal gripWidth = 3.5;
constexpr qreal entranceRise = 14;
constexpr qreal entranceScale = 0.94;
constexpr qreal movingScale = 0.97;
constexpr design::Spring entranceSpring{0.45, 0.75};
constexpr design::Spring collapseSpring{0.26, 0.85};
constexpr design::Spring hoverSpring{0.18, 0.85};
constexpr int moveInMs = 180;

QFont cardFont()
{
    return design::uiFont(CardTextView::fontPoints);
}

// The offset that makes a scale about the centre look like a scale about the bottom (or top) edge's centre.
qreal anchorShift(qreal scale, qreal height, bool anchoredAtTop)
{
    // Scaling about the centre pulls both edges inwards by this amount. At scale 0.94 and height
    // 200 it is 0.06 * 200 / 2 = 6, so moving the result 6 down puts the bottom edge back, and 6
    // up the top edge.
    const qreal shift = (1 - scale) * height / 2;
    return anchoredAtTop ? -shift : shift;
}

QString closeHelp(PreviewPosition position)
{
    return position.isRight()
        ? Language::pick(QStringLiteral("Swiping right with two fingers also closes it"),
                         QStringLiteral("Vuốt hai ngón sang phải cũng đóng được"))
        : Language::pick(QStringLiteral("Swiping left with two fingers also closes it"),
                         QStringLiteral("Vuốt hai ngón sang trái cũng đóng được"));
}

/// A header button: a muted symbol in an 18 by 16 box, all of which takes the click.
class CardButton final : public QAbstractButton {
public:
    CardButton(const QString &symbol, qreal points, QFont::Weight weight, QWidget *parent)
        : QAbstractButton(parent)
        , m_symbol(symbol)
        , m_points(points)
        , m_weight(weight)
    {
        setFixedSize(18, 16);
        setCursor(Qt::ArrowCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    void setHelp(const QString &help, const QString &accessibleName)
    {
        setToolTip(help);
        setAccessibleName(accessibleName);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal side = design::symbolSide(m_points);
        // Centres the square symbol in the button; the space around it still belongs to the widget
        // and so takes clicks.
        const QRectF box(QPointF(width() - side, height() - side) / 2, QSizeF(side, side));
        design::paintSymbol(painter, m_symbol, box, design::Palette::muted.in(this, isDown() ? 0.6 : 1), m_weight);
    }

private:
    QString m_symbol;
    qreal m_points;
    QFont::Weight m_weight;
};

} // namespace

int cardTextHeight(const QString &text)
{
    // A throwaway document measures the text without a widget. Its margin is 0 because the insets
    // are already taken off the width and are added to the height below; the view gets the same
    // result from a document margin of 14.
    QTextDocument document;
    document.setDefaultFont(cardFont());
    document.setDocumentMargin(0);
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    document.setTextWidth(textWidth);
    // Rounded up so that the last line isn't cut. A text 15.2 high gives 16 + 28 = 44; from a text
    // height above 162 on, the limit of 190 applies and the view scrolls.
    return std::min(qCeil(document.size().height()) + 2 * CardTextView::inset, maxTextHeight);
}

int cardHeight(const QString &text)
{
    // The 1 is the divider under the header: a text area of 44 gives a card of 44 + 27 + 1 = 72.
    return cardTextHeight(text) + PreviewCard::headerHeight + 1;
}

int stackHeight(const QList<PreviewItem> &items)
{
    if (items.isEmpty())
        return 0;
    // One gap fewer than there are cards: two cards of 72 give 9 + 144 = 153. Without the early
    // return an empty list would come out as -9.
    int height = PreviewList::spacing * int(items.size() - 1);
    for (const PreviewItem &item : items)
        height += cardHeight(item.text);
    return height;
}

// ---- CardTextView

QPointer<CardTextView> CardTextView::s_lastSelecting;

CardTextView::CardTextView(const QUuid &itemID, const QString &text, QWidget *parent)
    : QTextEdit(parent)
    , m_itemID(itemID)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFocusPolicy(Qt::ClickFocus);
    setFont(cardFont());
    document()->setDocumentMargin(inset);
    // The card paints its surface and the grip beneath this view, so the viewport must not fill
    // its own background over them.
    viewport()->setAutoFillBackground(false);
    applyColors();
    // Filled before the signals below are connected, so that a newly arriving card does not take
    // over as the one last selected in.
    setPlainText(text);
    // Clicking into a text, not only dragging across one, makes it the one the copy button looks at.
    const auto selecting = [this] { s_lastSelecting = this; };
    connect(this, &QTextEdit::selectionChanged, this, selecting);
    connect(this, &QTextEdit::cursorPositionChanged, this, selecting);
}

std::optional<QString> CardTextView::selection(const QUuid &id)
{
    // The pointer clears itself when the view is destroyed, so a card that has gone simply has no
    // selection.
    const CardTextView *view = s_lastSelecting.data();
    if (!view || view->m_itemID != id)
        return std::nullopt;
    const QTextCursor cursor = view->textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    // Cursor positions index this string directly, and line breaks come out as newlines here,
    // whereas the cursor's own selected text would hold paragraph separators.
    const QString text = view->toPlainText();
    // Besides an empty selection this rejects an end position beyond the plain text, so the cut
    // below stays within range.
    if (end == start || end > text.size())
        return std::nullopt;
    return text.mid(start, end - start);
}

void CardTextView::wheelEvent(QWheelEvent *event)
{
    // Devices without pixel deltas report only angles. The two units differ, but only x and y of
    // the same delta are compared, so either will do. Equal amounts count as vertical and scroll.
    const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() : event->pixelDelta();
    if (qAbs(delta.x()) > qAbs(delta.y())) {
        event->accept();   // neither scrolled nor handed on: the panel has seen it
        return;
    }
    QTextEdit::wheelEvent(event);
}

void CardTextView::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
}

void CardTextView::applyColors()
{
    QPalette colors = palette();
    const QColor ink = design::Palette::ink.in(this);
    // Setting the palette raises another palette change, which comes back here through
    // changeEvent. Returning when the colours already match ends that loop.
    if (colors.color(QPalette::Text) == ink && colors.color(QPalette::Base) == Qt::transparent)
        return;
    colors.setColor(QPalette::Text, ink);
    colors.setColor(QPalette::Base, Qt::transparent);
    setPalette(colors);
}

// ---- PreviewCard

PreviewCard::PreviewCard(const PreviewItem &item, PreviewPosition position, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
    , m_position(position)
    , m_actions(std::move(actions))
{
    // The height is fixed from the text once; the list's stacking relies on the widget being
    // exactly as high as cardHeight says.
    setFixedSize(width, cardHeight(item.text));

    auto *expand = new CardButton(QStringLiteral("macwindow"), 9.5, QFont::Medium, this);
    const QString expandHelp =
        Language::pick(QStringLiteral("Open as a window — more room, shown as what it is, and Ctrl+C works there"),
                       QStringLiteral("Mở thành cửa sổ — rộng hơn, hiện đúng dạng, Ctrl+C được"));
    expand->setHelp(expandHelp, expandHelp);
    auto *copy = new CardButton(QStringLiteral("doc.on.doc"), 9.5, QFont::Medium, this);
    const QString copyHelp = Language::pick(
        QStringLiteral("Copies the selection; with nothing selected it takes the whole result and closes the card"),
        QStringLiteral("Copy phần đang bôi đen; không bôi gì thì copy cả kết quả rồi đóng thẻ"));
    copy->setHelp(copyHelp, copyHelp);
    auto *close = new CardButton(QStringLiteral("xmark"), 8.5, QFont::Medium, this);
    close->setAccessibleName(Language::pick(QStringLiteral("Close"), QStringLiteral("Đóng")));
    // Kept before setPosition runs at the end of the constructor, because that call sets the close
    // button's tooltip.
    m_expand = expand;
    m_copy = copy;
    m_close = close;

    // Right to left from the trailing padding of 7, 6 apart.
    const int buttonTop = (headerHeight - close->height()) / 2;
    // With a width of 420 and buttons 18 wide, close lands at x 395, copy at 371 and expand at
    // 347. The title and duration are later fitted to the left of expand.
    close->move(width - 7 - close->width(), buttonTop);
    copy->move(close->x() - 6 - copy->width(), buttonTop);
    expand->move(copy->x() - 6 - expand->width(), buttonTop);

    connect(expand, &QAbstractButton::clicked, this, [this] {
        if (m_actions.expand)
            m_actions.expand();
    });
    connect(copy, &QAbstractButton::clicked, this, [this] {
        // Evaluated left to right: the copy runs first, and the card closes only when it returns
        // true. Copying just a selection returns false and leaves the card open.
        if (m_actions.copy && m_actions.copy() && m_actions.close)
            m_actions.close();
    });
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_actions.close)
            m_actions.close();
    });

    m_text = new CardTextView(item.id, item.text, this);
    m_text->setAccessibleName(item.title);
    // Starts below the header and divider at y 28 and takes the rest, which equals cardTextHeight:
    // 44 in a card of 72.
    m_text->setGeometry(0, headerHeight + 1, width, height() - headerHeight - 1);

    connect(&m_hover, &design::SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&m_enter, &design::SpringValue::valueChanged, this, &PreviewCard::applyPose);
    // The spring runs in fractions while widgets sit on whole pixels, so each value is rounded.
    // Only y is driven here; x is set by the list.
    connect(&m_y, &design::SpringValue::valueChanged, this, [this](qreal y) {
        move(x(), qRound(y));
        emit poseChanged();
    });
    setPosition(position);
}

void PreviewCard::setPosition(PreviewPosition position)
{
    m_position = position;
    m_close->setToolTip(closeHelp(position));
    update();
}

void PreviewCard::enter()
{
    // The entrance value starts out at 1, so returning here leaves the card in its resting pose.
    if (design::Motion::reduceMotion())
        return;
    // The hidden pose is applied before the spring starts, so the card does not appear at full
    // opacity first.
    m_enter.jumpTo(0);
    applyPose();
    m_enter.animateTo(1, entranceSpring);
}

void PreviewCard::setFadePose(qreal opacity, qreal drift)
{
    // The fade is stored rather than applied directly, so that applyPose can combine it with an
    // entrance still under way. An opacity of 1 and a drift of 0 undo it.
    m_fadeOpacity = opacity;
    m_drift = drift;
    applyPose();
}

void PreviewCard::moveToY(int y, bool animated)
{
    if (animated && !design::Motion::reduceMotion()) {
        m_y.animateTo(y, collapseSpring);
        return;
    }
    // The spring is brought to y as well, so that targetY stays right and the next animated move
    // starts from here. The widget is then moved directly, which does not depend on the spring
    // reporting a change.
    m_y.jumpTo(y);
    move(x(), y);
    emit poseChanged();
}

void PreviewCard::applyPose()
{
    const bool top = m_position.isTop();
    design::Pose hidden;
    hidden.opacity = 0;
    hidden.scale = entranceScale;
    // A bottom card comes from above, a top one from below, growing from the edge nearest the corner.
    hidden.offset = QPointF(0, (top ? entranceRise : -entranceRise) + anchorShift(entranceScale, height(), top));
    // At 0 this is the hidden pose, at 1 the identity. For a bottom card 200 high the hidden
    // offset is -14 + 6 = -8; for a top one it is 14 - 6 = 8.
    design::Pose pose = design::Pose::mix(hidden, design::Pose(), m_enter.value());
    // The clamp keeps the opacity valid if the spring overshoots; the fade then multiplies it, so
    // a card dismissed while still entering never gets brighter than either allows.
    pose.opacity = std::clamp(pose.opacity, 0.0, 1.0) * m_fadeOpacity;
    pose.offset.rx() += m_drift;
    m_pose = pose;

    if (pose.isIdentity()) {
        if (m_effect)
            setGraphicsEffect(nullptr);   // deletes it; a widget at rest draws directly
    } else {
        // The widget owns the effect and deletes it when it is replaced by null. The guarded
        // pointer then reads as null, so the next pose that isn't at rest creates a new one.
        if (!m_effect) {
            m_effect = new design::MotionEffect;
            setGraphicsEffect(m_effect);
        }
        m_effect->setPose(pose);
    }
    emit poseChanged();
}

QRectF PreviewCard::drawnGeometry() const
{
    const QRectF area(geometry());
    // Mirrors what the effect draws: the size is scaled about the centre, then moved. A bottom
    // card at y 0 and 72 high has a hidden offset of -14 + 2.16 = -11.84; its centre goes from 36
    // to 24.16 and its bottom edge to 58, exactly 14 above its place.
    QRectF drawn(QPointF(), area.size() * m_pose.scale);
    drawn.moveCenter(area.center() + m_pose.offset);
    return drawn;
}

void PreviewCard::setHovering(bool hovering)
{
    m_hover.animateTo(hovering ? 1 : 0, hoverSpring);
}

void PreviewCard::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovering(true);
}

void PreviewCard::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovering(false);
}

void PreviewCard::paintEvent(QPaintEvent *)
{
    using design::Palette::accent;
    using design::Palette::line;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An overshooting spring would otherwise push the colour mix and the grip's opacity out of
    // range.
    const qreal hover = std::clamp(m_hover.value(), 0.0, 1.0);

    const QColor border = design::mix(line.in(this), accent.in(this, 0.45), hover);
    design::paintRoundedRect(painter, QRectF(rect()), radius, design::Palette::surface.in(this), border, 1);

    // Header: accent dot, title, duration, then the buttons (child widgets).
    const qreal middle = headerHeight / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent.in(this));
    painter.drawEllipse(QRectF(12, middle - 2.5, 5, 5));

    const QFont durationFont = design::uiFont(11, QFont::Normal, design::FontDesign::monospaced);
    const QString duration = QString::number(m_item.elapsedMs) + QStringLiteral(" ms");
    const qreal durationWidth = QFontMetricsF(durationFont).horizontalAdvance(duration);
    const qreal durationRight = m_expand->x() - 6;
    painter.setFont(durationFont);
    painter.setPen(design::Palette::faint.in(this));
    // The extra 1 in width keeps rounding from clipping the last glyph; the text is left-aligned,
    // so it does not shift.
    painter.drawText(QRectF(durationRight - durationWidth, 0, durationWidth + 1, headerHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, duration);

    const QFont titleFont = design::uiFont(11, QFont::DemiBold, design::FontDesign::rounded);
    const qreal titleLeft = 12 + 5 + 6;
    // What is left between the dot and the duration, with a gap of 12. With expand at 347 the
    // duration ends at 341; if it is 40 wide, the title gets 341 - 40 - 12 - 23 = 266. A very long
    // duration leaves 0 rather than a negative width.
    const qreal titleRoom = std::max<qreal>(0, durationRight - durationWidth - 12 - titleLeft);
    painter.setFont(titleFont);
    painter.setPen(design::Palette::ink.in(this));
    const QString title = QFontMetricsF(titleFont).elidedText(m_item.title, Qt::ElideRight, titleRoom);
    painter.drawText(QRectF(titleLeft, 0, titleRoom + 1, headerHeight), Qt::AlignLeft | Qt::AlignVCenter, title);

    painter.fillRect(QRectF(0, headerHeight, width, 1), line.in(this));

    // The grip on the outer edge, 5 inside the border and 14 below the middle; it takes no clicks.
    const qreal gripHeight = 22 + 8 * hover;
    // On a right-hand stack the grip is at 420 - 5 - 3.5 = 411.5, on a left-hand one at 5.
    const qreal gripX = m_position.isRight() ? width - 5 - gripWidth : 5;
    const QRectF grip(gripX, height() / 2.0 + 14 - gripHeight / 2, gripWidth, gripHeight);
    painter.setBrush(design::faded(design::mix(line.in(this), accent.in(this), hover), 0.5 + 0.35 * hover));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(grip, gripWidth / 2, gripWidth / 2);
}

// ---- PreviewList

PreviewList::PreviewList(PreviewState &state, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_actions(std::move(actions))
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        // The card may have been removed while its fade still runs; the lookup then gives null and
        // the step is skipped.
        if (PreviewCard *fading = m_fading ? card(*m_fading) : nullptr) {
            const qreal progress = value.toReal();
            // Goes from opacity 1 and no drift to the state's values. With a fade of 0 and a drift
            // of 40, half-way gives 0.5 and 20.
            fading->setFadePose(1 + (m_state.fade() - 1) * progress, m_state.drift() * progress);
        }
    });
    m_move.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_move, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { applyMovingPose(value.toReal()); });

    connect(&state, &PreviewState::itemsChanged, this, &PreviewList::syncCards);
    connect(&state, &PreviewState::fadingChanged, this, &PreviewList::followFading);
    connect(&state, &PreviewState::movingChanged, this, &PreviewList::followMoving);
    connect(&state, &PreviewState::positionChanged, this, [this] {
        for (PreviewCard *each : std::as_const(m_cards))
            each->setPosition(m_state.position());
        // A new corner can reverse the order and change the side, so the cards are placed at once
        // instead of sliding past each other.
        layoutCards(false);
    });
    // The state may already hold items, and those raise no change signal.
    syncCards(false);
}

QList<PreviewItem> PreviewList::ordered(const QList<PreviewItem> &items, PreviewPosition position)
{
    QList<PreviewItem> result = items;
    // Items A, B, C, newest first, become C, B, A at a top corner, which puts the oldest, C, at
    // the top edge.
    if (position.isTop())
        std::reverse(result.begin(), result.end());
    return result;
}

QList<PreviewCard *> PreviewList::cards() const
{
    QList<PreviewCard *> result;
    for (const PreviewItem &item : ordered(m_state.items(), m_state.position())) {
        if (PreviewCard *each = card(item.id))
            result.append(each);
    }
    return result;
}

QRegion PreviewList::cardRegion() const
{
    QRegion region;
    for (const PreviewCard *each : std::as_const(m_cards)) {
        QPainterPath outline;
        // Uses the drawn rather than the resting geometry, so a card that is entering or drifting
        // takes input where it is seen. The order of the hash doesn't matter for a union.
        outline.addRoundedRect(each->drawnGeometry(), PreviewCard::radius, PreviewCard::radius);
        region += QRegion(outline.toFillPolygon().toPolygon());
    }
    return region;
}

void PreviewList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A stack at a bottom corner hangs from the widget's height, so each resize moves it.
    layoutCards(false);
}

void PreviewList::syncCards(bool collapse)
{
    bool removed = false;
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (m_state.contains(it.key())) {
            ++it;
            continue;
        }
        // Later: the click that led here may still be running in one of its buttons.
        it.value()->hide();
        it.value()->deleteLater();
        // Out of the hash now, so lookups and the layout below no longer find the card, though the
        // widget lives until control returns to the event loop.
        it = m_cards.erase(it);
        removed = true;
    }
    QList<PreviewCard *> arrived;
    for (const PreviewItem &item : m_state.items()) {
        if (m_cards.contains(item.id))
            continue;
        // The actions hold the id, not the card, and look it up on each call, so a card already
        // dropped yields null instead of a dangling pointer.
        const QUuid id = item.id;
        PreviewCard::Actions actions{
            [this, id] {
                if (PreviewCard *each = card(id); each && m_actions.expand)
                    m_actions.expand(each->item());
            },
            [this, id] {
                PreviewCard *each = card(id);
                return each && m_actions.copy && m_actions.copy(each->item());
            },
            [this, id] {
                if (m_actions.close)
                    m_actions.close(id);
            },
        };
        auto *created = new PreviewCard(item, m_state.position(), std::move(actions), this);
        connect(created, &PreviewCard::poseChanged, this, &PreviewList::cardRegionChanged);
        m_cards.insert(id, created);
        arrived.append(created);
    }
    // Runs while the new cards are still hidden, so they are put straight into place; only cards
    // already visible slide to close a gap.
    layoutCards(collapse && removed);
    for (PreviewCard *each : std::as_const(arrived)) {
        each->show();
        each->enter();
    }
    emit cardRegionChanged();
}

void PreviewList::layoutCards(bool animated)
{
    const PreviewPosition position = m_state.position();
    const QList<PreviewItem> items = ordered(m_state.items(), position);
    const int listLeft = position.isRight() ? 0 : band;
    // Bottom stacks end at the lower edge. In a height of 200, two cards of 72 start at 200 - 153
    // = 47 and 128, and the second ends at 200. At the top they start at 0 and 81.
    const int top = position.isTop() ? 0 : height() - stackHeight(items);
    QHash<QUuid, QRectF> frames;
    int y = top;
    for (const PreviewItem &item : items) {
        PreviewCard *each = card(item.id);
        if (!each)
            continue;
        // Centred in the 422-point list.
        each->move(listLeft + 1, each->y());
        each->moveToY(y, animated && each->isVisible());
        // Relative to the list's own corner, without the band or the top offset, and at the
        // resting place even while the card still slides. The two cards above give y 0 and 81 at
        // either corner.
        frames.insert(item.id, QRectF(1, y - top, PreviewCard::width, each->height()));
        y += each->height() + spacing;
    }
    m_state.setFrames(std::move(frames));
    emit cardRegionChanged();
}

void PreviewList::followFading()
{
    const std::optional<QUuid> dismissing = m_state.dismissing();
    // The same card is still being dismissed, so its running fade is not started over.
    if (dismissing == m_fading && dismissing)
        return;
    // The dismissal was called off or passed to another card. The animation is stopped first so
    // that it can't dim the previous card again after it is restored.
    if (m_fading && m_fading != dismissing) {
        m_fade.stop();
        if (PreviewCard *previous = card(*m_fading))
            previous->setFadePose(1, 0);
    }
    // Set before the start, because the animation's handler finds its card through this field.
    m_fading = dismissing;
    if (!dismissing || !card(*dismissing))
        return;
    m_fade.setDuration(int(m_state.drift() != 0 ? Preview::driftingFadeMs : Preview::fadeMs));
    m_fade.start();
}

void PreviewList::followMoving(bool moving)
{
    // Read before stop(), which ends the running state. Turning back at 0.4 continues from 0.4
    // towards 0 without a jump; from rest it starts at 0 when leaving and at 1, fully hidden, when
    // coming in.
    const qreal from = m_move.state() == QAbstractAnimation::Running ? m_move.currentValue().toReal()
                                                                      : (moving ? 0.0 : 1.0);
    m_move.stop();
    m_move.setStartValue(from);
    m_move.setEndValue(moving ? 1.0 : 0.0);
    m_move.setDuration(moving ? int(Preview::moveOutMs) : moveInMs);
    m_move.start();
}

void PreviewList::applyMovingPose(qreal progress)
{
    design::Pose pose;
    pose.opacity = 1 - progress;
    pose.scale = 1 - (1 - movingScale) * progress;
    // Keeps the corner edge still while the list shrinks. Half-way the scale is 0.985 and the
    // opacity 0.5; a list 200 high is then shifted by 1.5, down at a bottom corner and up at a top
    // one.
    pose.offset = QPointF(0, anchorShift(pose.scale, height(), m_state.position().isTop()));
    if (pose.isIdentity()) {
        if (m_moveEffect)
            setGraphicsEffect(nullptr);
        return;
    }
    if (!m_moveEffect) {
        // This effect belongs to the whole list and comes on top of each card's own, so a card can
        // go on entering or fading while the list moves.
        m_moveEffect = new design::MotionEffect;
        setGraphicsEffect(m_moveEffect);
    }
    m_moveEffect->setPose(pose);
}

} // namespace presentation
