/*
 * Plays a scripted demonstration in which a misspelt tagline is selected, three keys light up and
 * the corrected words appear one by one. A run is a list of timed steps that the clock fires in
 * turn, and each step changes the beat, the word count or the selection sweep. applyBeat derives
 * the look of the mark, title, keys, caption, caret and replay button from the current beat, so a
 * run can begin or be abandoned at different points. Showing the widget starts a run, and hiding
 * it cancels the run and returns to the blank beat.
 */
#include "onboarding/hero.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/controlaccessibility.h"
#include "design/drawing.h"
#include "design/keycap.h"
#include "design/logomark.h"
#include "design/palette.h"
#include "model/graphemes.h"
#include "model/keynames.h"
#include "model/language.h"

#include <QEvent>
#include <QShowEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace onboarding {

namespace {
// Both texts stay English in either interface language: they show what the product does to English text.
const QString misspeltText = QStringLiteral("selcet, tap two keys,\njbo done");
// Lines are split at the newline and words at single spaces, so a doubled space would create an
// empty word with its own turn in the animation.
const QString correctedText = QStringLiteral("Select, tap two keys,\njob done.");

constexpr qreal lineInset = 4;
constexpr qreal lineSpacing = 4;
constexpr qreal keySize = 38;
constexpr qreal caretWidth = 3.5;
constexpr qreal caretHeight = 34;
constexpr qreal caretGap = 3;

const design::Spring titleSpring{0.6, 1};
constexpr int titleDelayMs = 300;

QFont taglineFont()
{
    // Both versions of the tagline are measured and painted with this font, which keeps the
    // corrected letters at the same size and line height as the misspelt ones they replace.
    QFont font = design::uiFont(38, QFont::ExtraBold);
    font.setStretch(QFont::Expanded);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -1);
    return font;
}

design::Pose hiddenPose(qreal blur, QPointF offset = {})
{
    design::Pose pose;
    pose.opacity = 0;
    pose.blur = blur;
    pose.offset = offset;
    return pose;
}

// Moves `widget` to rest (shown) or to its hidden pose, with `spring`, or at once without one.
void moveWidget(QWidget *widget, bool shown, std::optional<design::Spring> spring, int delayMs = 0)
{
    // The delay counts only for the spring. Without a spring, or with reduced motion, the widget
    // jumps immediately and delayMs is ignored.
    auto *motion = design::WidgetMotion::of(widget);
    if (spring && !design::Motion::reduceMotion())
        motion->animateTo(shown ? 1 : 0, *spring, delayMs);
    else
        motion->jumpTo(shown ? 1 : 0);
}

bool isBetween(Hero::Beat beat, Hero::Beat from, Hero::Beat to)
{
    // Both ends are included. The comparison relies on the beats being declared in playing order,
    // as do the >= tests in applyBeat.
    return beat >= from && beat <= to;
}

// The plain replay button: a symbol and a short label, clickable over its whole rectangle.
class ReplayButton : public design::LiftButton {
public:
    explicit ReplayButton(QWidget *parent) : LiftButton({false, false, false}, parent) {}

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        const qreal symbol = design::symbolSide(12);
        // These sums mirror paintEvent: 10 pixels of padding on each side make the 20, 6 above and
        // below make the 12, and 4 separates symbol from text. Change them together or the label
        // no longer fits.
        return QSize(qCeil(symbol + 4 + metrics.horizontalAdvance(text()) + 20), qCeil(metrics.height() + 12));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = isHovering() ? design::Palette::ink.in(this) : design::Palette::muted.in(this);
        const qreal symbol = design::symbolSide(12);
        const QRectF inner = QRectF(rect()).adjusted(10, 6, -10, -6);
        design::paintSymbol(painter, QStringLiteral("arrow.counterclockwise"),
                            design::squareAround(QPointF(inner.left() + symbol / 2, inner.center().y()), symbol), color);
        painter.setFont(font());
        painter.setPen(color);
        painter.drawText(inner.adjusted(symbol + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};
} // namespace

/// The tagline: its lines and words are drawn one by one, the misspelt ones under the corrected ones; a screen
/// reader reads it as the corrected sentence.
class Tagline : public QWidget, public design::DrawnText {
public:
    using QWidget::QWidget;
};

/// One text of the tagline, inset `inset` on both sides; a misspelt line also draws the selection highlight
/// behind it (inset included), grown to its part of the whole selection.
class TaglineText : public QWidget {
public:
    TaglineText(const QString &text, qreal inset, std::optional<std::pair<qreal, qreal>> range, QWidget *parent)
        : QWidget(parent), m_text(text), m_inset(inset), m_range(range)
    {
        setFont(taglineFont());
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    /// How far the highlight covers this line, from the whole selection's progress.
    qreal fraction() const
    {
        // Corrected words are created without a range, so they never draw a highlight.
        if (!m_range)
            return 0;
        const qreal span = qMax(m_range->second - m_range->first, 0.0001);
        // Maps the whole selection's progress onto this line's part. With the first line covering
        // 0 to 0.724, progress 0.5 fills about 0.69 of it, while the second line, starting at
        // 0.724, is clamped to 0. The minimum span above prevents division by zero for an empty
        // range.
        return qBound(0.0, (m_progress - m_range->first) / span, 1.0);
    }

    void setProgress(qreal progress)
    {
        m_progress = progress;
        update();
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The inset is counted twice because the highlight extends past the letters on both sides,
        // while paintEvent shifts the text by the left inset alone.
        return QSize(qCeil(metrics.horizontalAdvance(m_text) + 2 * m_inset), qCeil(metrics.height()));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (const qreal f = fraction(); f > 0) {
            const QRectF highlight(0, 0, width() * f, height());
            design::paintRoundedRect(painter, highlight, 5, design::Palette::select.in(this));
        }
        painter.setPen(design::Palette::ink.in(this));
        painter.drawText(QRectF(rect()).adjusted(m_inset, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    }

private:
    QString m_text;
    qreal m_inset;
    std::optional<std::pair<qreal, qreal>> m_range;
    qreal m_progress = 0;
};

namespace {
// The text caret after the corrected line: it does not blink.
class Caret : public QWidget {
public:
    explicit Caret(QWidget *parent) : QWidget(parent) { setFixedSize(qCeil(caretWidth), qCeil(caretHeight)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintRoundedRect(painter, QRectF(0, 0, caretWidth, caretHeight), 1.5, design::Palette::accent.in(this));
    }
};
} // namespace

// A clock passed in is borrowed and must outlive this widget; with null the widget creates and
// owns one. m_clock is initialised from m_ownClock, so m_ownClock has to be declared first in the
// class.
Hero::Hero(StepClock *clock, QWidget *parent)
    : QWidget(parent),
      m_ownClock(clock ? nullptr : std::make_unique<SteadyStepClock>()),
      m_clock(clock ? clock : m_ownClock.get())
{
    connect(&m_sweep, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { showSelection(value.toReal()); });
    // The order matters: build creates the widgets, retranslate fills in their texts through those
    // pointers, and applyBeat then puts them in their starting state without animation.
    build();
    retranslate();
    applyBeat(Move::none());
}

Hero::~Hero()
{
    // The run object is a child that would otherwise live until the base class destructor, after
    // members such as the owned clock are gone. Deleting it here ends the run first.
    cancel();
}

QStringList Hero::before()
{
    return misspeltText.split(QLatin1Char('\n'));
}

QList<QStringList> Hero::after()
{
    QList<QStringList> lines;
    for (const QString &line : correctedText.split(QLatin1Char('\n')))
        lines.append(line.split(QLatin1Char(' ')));
    return lines;
}

std::pair<qreal, qreal> Hero::share(int line)
{
    const QStringList lines = before();
    qreal total = 0;
    qreal start = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const int count = Graphemes::count(lines[i]);
        if (i < line)
            start += count;
        total += count;
    }
    return {start / total, (start + Graphemes::count(lines[line])) / total};
}

int Hero::wordsBefore(int line)
{
    const QList<QStringList> lines = after();
    int count = 0;
    for (int i = 0; i < line && i < lines.size(); ++i)
        count += int(lines[i].size());
    return count;
}

void Hero::build()
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The tagline's text lines carry their own inset (the highlight reaches past the letters), so the other
    // rows are inset alike to line up with the letters.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(qRound(lineInset), 0, 0, 0);
    header->setSpacing(12);
    m_mark = new design::LogoMark(40, false, this);
    header->addWidget(m_mark, 0, Qt::AlignVCenter);
    m_title = new design::TextLabel(QString(), design::Palette::ink, design::uiFont(15, QFont::DemiBold), this);
    design::WidgetMotion::of(m_title)->setHiddenPose(hiddenPose(6, QPointF(-10, 0)));
    header->addWidget(m_title, 0, Qt::AlignVCenter);
    header->addStretch();
    column->addLayout(header);
    column->addSpacing(34);

    auto *tagline = new Tagline(this);
    // The newline becomes a space so that the sentence is read without a break.
    tagline->setAccessibleName(QString(correctedText).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    auto *stack = new QGridLayout(tagline);
    stack->setContentsMargins(0, 0, 0, 0);
    m_misspelt = new QWidget(tagline);
    auto *misspeltLines = new QVBoxLayout(m_misspelt);
    misspeltLines->setContentsMargins(0, 0, 0, 0);
    misspeltLines->setSpacing(qRound(lineSpacing));
    const QStringList misspelt = before();
    for (int i = 0; i < misspelt.size(); ++i) {
        auto *line = new TaglineText(misspelt[i], lineInset, share(i), m_misspelt);
        m_sweeps.append(line);
        misspeltLines->addWidget(line, 0, Qt::AlignLeft);
    }
    design::WidgetMotion::of(m_misspelt)->setHiddenPose(hiddenPose(8));
    // The misspelt and corrected blocks share grid cell 0,0 and the same alignment, so one can
    // fade out exactly where the other appears. The cell takes the size of the larger, and the
    // layout stays still during the change.
    stack->addWidget(m_misspelt, 0, 0, Qt::AlignLeft | Qt::AlignTop);

    auto *corrected = new QWidget(tagline);
    auto *correctedLines = new QVBoxLayout(corrected);
    correctedLines->setContentsMargins(0, 0, 0, 0);
    correctedLines->setSpacing(qRound(lineSpacing));
    const QList<QStringList> lines = after();
    for (int i = 0; i < lines.size(); ++i) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(qRound(lineInset), 0, qRound(lineInset), 0);
        row->setSpacing(0);
        for (int w = 0; w < lines[i].size(); ++w) {
            const bool last = w == lines[i].size() - 1;
            // Each word is its own widget, so the gap between words has to be part of the text.
            // The last word of a line gets no space, which keeps the caret close to the final full
            // stop.
            auto *word = new TaglineText(last ? lines[i][w] : lines[i][w] + QLatin1Char(' '), 0, std::nullopt, corrected);
            design::WidgetMotion::of(word)->setHiddenPose(hiddenPose(10, QPointF(0, 12)));
            // Words are appended in reading order across both lines. setWords depends on this,
            // because it shows the first n entries.
            m_wordViews.append(word);
            row->addWidget(word, 0, Qt::AlignVCenter);
        }
        if (i == lines.size() - 1) {
            row->addSpacing(qRound(caretGap));
            m_caret = new Caret(corrected);
            // A pose without blur or offset, so the caret only fades.
            design::WidgetMotion::of(m_caret)->setHiddenPose(hiddenPose(0));
            row->addWidget(m_caret, 0, Qt::AlignVCenter);
        }
        row->addStretch();
        correctedLines->addLayout(row);
    }
    stack->addWidget(corrected, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(tagline);
    column->addSpacing(30);

    // The keys and their caption read as one line: "Alt, Alt, S: Fix English spelling".
    m_keyRow = new QWidget(this);
    auto *keys = new QHBoxLayout(m_keyRow);
    keys->setContentsMargins(qRound(lineInset), 0, 0, 0);
    keys->setSpacing(8);
    // The built-in leader (a double tap of Alt) and the built-in spelling preset's key.
    const QString alt = KeyNames::modifierName(ModifierKind::option);
    // The order must match the k1, k2, k3 beats, since applyBeat pairs each key with a beat by its
    // index.
    for (const QString &label : {alt, alt, QStringLiteral("S")}) {
        auto *key = new design::Keycap(label, design::KeycapState::plain, keySize, m_keyRow);
        m_keys.append(key);
        keys->addWidget(key, 0, Qt::AlignVCenter);
    }
    m_caption = new design::TextLabel(QString(), design::Palette::muted, design::uiFont(15, QFont::Medium), m_keyRow);
    design::WidgetMotion::of(m_caption)->setHiddenPose(hiddenPose(0, QPointF(-8, 0)));
    keys->addWidget(m_caption, 0, Qt::AlignVCenter);
    keys->addStretch();
    auto *replay = new ReplayButton(m_keyRow);
    replay->setFont(design::uiFont(12, QFont::Medium));
    replay->setCursor(Qt::PointingHandCursor);
    connect(replay, &QAbstractButton::clicked, this, &Hero::play);
    design::WidgetMotion::of(replay)->setHiddenPose(hiddenPose(0));
    m_replay = replay;
    keys->addWidget(replay, 0, Qt::AlignVCenter);
    column->addWidget(m_keyRow);
    column->addSpacing(30);

    auto *description = new design::TextLabel(QString(), design::Palette::muted, design::uiFont(14), this);
    description->setTextFormat(Qt::RichText);
    description->setWordWrap(true);
    description->setMaximumWidth(540);
    description->setContentsMargins(qRound(lineInset), 0, 0, 0);
    m_description = description;
    column->addWidget(description);
    column->addStretch();
    design::reveal(description, 6, 18);
}

void Hero::retranslate()
{
    // The casts here and below rely on build having created these widgets with exactly those
    // types. The function can be called again after a language change, because it replaces texts
    // and leaves the beat alone.
    static_cast<design::TextLabel *>(m_title)->setText(
        Language::pick(QStringLiteral("Welcome to Tavrenix"), QStringLiteral("Chào mừng đến Tavrenix")));
    const QString caption = Language::pick(QStringLiteral("Fix English spelling"), QStringLiteral("Sửa chính tả tiếng Anh"));
    static_cast<design::TextLabel *>(m_caption)->setText(caption);
    QStringList keys;
    for (const design::Keycap *key : std::as_const(m_keys))
        keys.append(key->label());
    // Built from the labels the keys actually carry, so the spoken name follows the platform's
    // modifier name.
    m_keyRow->setAccessibleName(design::keysLabel(keys, caption));
    const QString replay = Language::pick(QStringLiteral("Play again"), QStringLiteral("Xem lại"));
    static_cast<QAbstractButton *>(m_replay)->setText(replay);
    m_replay->setAccessibleName(replay);
    const QString description = Language::pick(
        QStringLiteral("Tavrenix turns the small jobs you do dozens of times a day into a couple of keystrokes: fix, "
                       "translate, tighten, read text from an image. Right inside the app you're in."),
        QStringLiteral("Tavrenix biến những việc nhỏ bạn làm cả chục lần mỗi ngày thành vài phím tắt: sửa lỗi, dịch, "
                       "viết lại cho gọn, đọc chữ trong ảnh. Ngay trong app đang mở."));
    // Three points of extra space between lines, which a plain label cannot give.
    const int lineHeight = qCeil(QFontMetricsF(m_description->font()).lineSpacing() + 3);
    // The text is escaped because the label is set to rich text, where characters such as & or <
    // would otherwise be parsed as markup.
    static_cast<design::TextLabel *>(m_description)
        ->setText(QStringLiteral("<p style=\"line-height:%1px\">%2</p>").arg(lineHeight).arg(description.toHtmlEscaped()));
}

void Hero::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Those do not restart the demonstration.
    if (!event->spontaneous())
        play();
}

void Hero::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Leaving the page discards its state: coming back starts again from the blank page.
    cancel();
    m_beat = Beat::blank;
    m_words = 0;
    // The beat and word count are reset before applyBeat reads them, and the highlight is cleared
    // separately because applyBeat does not touch it. No beatChanged is emitted for this reset.
    sweepTo(0, 0, {});
    applyBeat(Move::none());
}

void Hero::cancel()
{
    // The run object is the context handed to the clock with each pending step, so deleting it is
    // what marks the run as over. Deleting null is harmless, so cancel may be called when nothing
    // is running.
    delete m_run.data();
    m_run = nullptr;
}

void Hero::play()
{
    cancel();
    if (design::Motion::reduceMotion()) {
        // Reduced motion goes straight to the corrected sentence. It stops at stream rather than
        // done, so the caret and the replay button, which require done, stay hidden. The word
        // count is set before applyBeat, which finishes by applying it.
        m_beat = Beat::stream;
        sweepTo(1, 0, {});
        m_words = wordsBefore(int(after().size()));
        applyBeat(Move::none());
        emit beatChanged(m_beat);
        return;
    }
    m_run = new QObject(this);
    QList<Step> steps;
    // From the start, the logo appears after 250 ms and the typo 750 ms later. From a later beat,
    // the other branch first eases the old picture back to the logo.
    if (m_beat == Beat::blank || m_beat == Beat::logo) {
        steps.append({250, [this] { setBeat(Beat::logo, Move::none()); }});
        steps.append({750, [this] { setBeat(Beat::typo, Move::with({0.6, 1})); }});
    } else {
        const Move reset = Move::easeOut(0.3);
        sweepTo(0, 300, QEasingCurve::OutQuad);
        // The count is cleared before setBeat, because applyBeat reapplies m_words and would
        // otherwise bring the old words back. The reset takes 300 ms and the typo waits 450 ms, so
        // the two do not overlap.
        setWords(0, reset);
        setBeat(Beat::logo, reset);
        steps.append({450, [this] { setBeat(Beat::typo, Move::with({0.6, 1})); }});
    }
    QEasingCurve sweepCurve(QEasingCurve::BezierSpline);
    // The spline has a single segment and must end at (1, 1) to form a complete easing curve.
    sweepCurve.addCubicBezierSegment(QPointF(0.65, 0), QPointF(0.25, 1), QPointF(1, 1));
    steps.append({650, [this, sweepCurve] { sweepTo(1, 1000, sweepCurve); }});
    // Waits count from the previous step, not from the start of the run. The sweep lasts 1000 ms,
    // so 1150 leaves a pause of 150 ms between the full selection and the first key.
    int wait = 1150;
    for (const Beat key : {Beat::k1, Beat::k2, Beat::k3}) {
        steps.append({wait, [this, key] { setBeat(key, Move::with({0.25, 0.85})); }});
        wait = 250;
    }
    steps.append({250 + 100, [this] { setBeat(Beat::stream, Move::easeOut(0.25)); }});
    wait = 120;
    // Six words give six steps: the first 120 ms after the stream beat and the others 75 ms apart,
    // so the last appears 495 ms after that beat.
    const int total = wordsBefore(int(after().size()));
    for (int n = 1; n <= total; ++n) {
        steps.append({wait, [this, n] { setWords(n, Move::with({0.55, 1})); }});
        wait = 75;
    }
    steps.append({75 + 450, [this] {
                      setBeat(Beat::done, Move::with({0.4, 1}));
                      // This step runs inside a callback whose context is m_run, so the object is
                      // released later instead of being deleted under the running call. Clearing
                      // the pointer at once marks the run as finished.
                      m_run->deleteLater();
                      m_run = nullptr;
                  }});
    runFrom(std::move(steps), 0);
}

void Hero::runFrom(QList<Step> steps, int index)
{
    // Ends the chain after the last step, or when a step has left no run object behind.
    if (index >= steps.size() || !m_run)
        return;
    // Read before the call, because the lambda's capture moves the list away and the order in
    // which arguments are evaluated is not fixed.
    const int waitMs = steps[index].waitMs;
    m_clock->after(waitMs, m_run, [this, steps = std::move(steps), index]() mutable {
        steps[index].change();
        runFrom(std::move(steps), index + 1);
    });
}

void Hero::setBeat(Beat beat, Move motion)
{
    m_beat = beat;
    applyBeat(motion);
    emit beatChanged(beat);
}

void Hero::setWords(int words, Move motion)
{
    m_words = words;
    for (int i = 0; i < m_wordViews.size(); ++i)
        moveWidget(m_wordViews[i], i < words, motion.spring);
}

void Hero::sweepTo(qreal selection, int durationMs, const QEasingCurve &curve)
{
    // m_selection holds the target, while m_shownSelection holds what is on screen. A new sweep
    // starts from the latter, so one that interrupts another continues from the visible position
    // without a jump.
    m_selection = selection;
    m_sweep.stop();
    if (design::Motion::reduceMotion() || durationMs <= 0) {
        showSelection(selection);
        return;
    }
    m_sweep.setStartValue(m_shownSelection);
    m_sweep.setEndValue(selection);
    m_sweep.setDuration(durationMs);
    m_sweep.setEasingCurve(curve);
    m_sweep.start();
}

void Hero::showSelection(qreal progress)
{
    m_shownSelection = progress;
    for (TaglineText *line : std::as_const(m_sweeps))
        line->setProgress(progress);
}

void Hero::applyBeat(Move motion)
{
    const Beat beat = m_beat;
    m_mark->setShown(beat != Beat::blank);
    m_mark->setBackDown(isBetween(beat, Beat::k1, Beat::k3));
    // The back key of the mark goes down at k1 and the front one at k2. Both stay down through k3
    // and come up at stream.
    m_mark->setFrontDown(isBetween(beat, Beat::k2, Beat::k3));
    // The title keeps its own timing whatever moved the beat.
    const bool titleShown = beat != Beat::blank;
    // Acts only when visibility changes, so later beats do not restart the title's movement. When
    // appearing, it uses its own spring and delay even if the beat brought no spring; when hiding,
    // a beat without a spring makes it vanish at once.
    if (titleShown != m_titleShown) {
        m_titleShown = titleShown;
        moveWidget(m_title, titleShown, motion.spring || titleShown ? std::optional(titleSpring) : std::nullopt,
                   titleDelayMs);
    }
    moveWidget(m_misspelt, isBetween(beat, Beat::typo, Beat::k3), motion.spring);
    const Beat lit[] = {Beat::k1, Beat::k2, Beat::k3};
    // Keys stay selected through stream and done, unlike those of the mark, and become plain again
    // when the beat returns to logo or blank.
    for (int i = 0; i < m_keys.size(); ++i)
        m_keys[i]->setState(beat >= lit[i] ? design::KeycapState::selected : design::KeycapState::plain);
    moveWidget(m_caption, beat >= Beat::k3, motion.spring);
    moveWidget(m_caret, beat == Beat::done, motion.spring);
    const bool replayable = beat == Beat::done;
    moveWidget(m_replay, replayable, motion.spring);
    m_replay->setEnabled(replayable);
    // The hidden pose only changes how the button looks; it keeps its place in the row. It is
    // therefore also disabled and made transparent to the mouse until the run is done.
    m_replay->setAttribute(Qt::WA_TransparentForMouseEvents, !replayable);
    // Reapplied on each beat so that the words follow m_words even when the beat was set directly,
    // as in hideEvent.
    setWords(m_words, motion);
}

} // namespace onboarding
