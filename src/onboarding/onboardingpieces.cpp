/*
 * Builds the title block and progress rail of the onboarding pages and redirects Return in a text
 * field. The rail keeps one spring per step, from 0 (empty) to 1 (full): a change of step gives
 * the springs new targets, each value they report asks for a repaint, and painting reads the
 * values back as bar widths.
 */
#include "onboardingpieces.h"

#include "design/containers.h"
#include "design/drawing.h"
#include "design/palette.h"
#include "model/language.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace onboarding {

namespace {
constexpr design::Spring railSpring{0.7, 1.0};
constexpr qreal railTitlePoints = 11;
constexpr qreal railGap = 8;
constexpr qreal barHeight = 3;
constexpr qreal titleToBar = 6;
/// Eats Return and Enter in a field and runs the field's own action instead.
class ReturnTrap : public QObject {
public:
    ReturnTrap(std::function<void()> action, QObject *parent) : QObject(parent), m_action(std::move(action)) {}

protected:
    // Other keys get false and reach the field as usual. A held Return repeats as further key
    // presses, and each runs the action again.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            return false;
        // The action may delete the field, and this filter with it.
        const std::function<void()> action = m_action;
        action();
        return true;
    }

private:
    std::function<void()> m_action;
};

} // namespace

void onReturn(QLineEdit *field, std::function<void()> action)
{
    // The field owns the filter. After a second call for the same field the newer filter runs
    // first and eats the key, so the earlier action no longer runs.
    field->installEventFilter(new ReturnTrap(std::move(action), field));
}

Heading::Heading(const QString &title, const QString &subtitle, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    QFont titleFont = design::uiFont(28, QFont::ExtraBold);
    titleFont.setStretch(QFont::Expanded);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    auto *titleLabel = new design::TextLabel(title, design::Palette::ink, titleFont, this);
    titleLabel->setAccessibleName(title);
    column->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto *subtitleLabel = new design::TextLabel(subtitle, design::Palette::muted, design::uiFont(14), this);
        subtitleLabel->setWordWrap(true);
        subtitleLabel->setMaximumWidth(560);
        subtitleLabel->setAccessibleName(subtitle);
        column->addWidget(subtitleLabel);
        design::reveal(subtitleLabel, 1, 18);
    }
    design::reveal(titleLabel, 0, 18);
}

StepRail::StepRail(const QStringList &titles, int current, QWidget *parent)
    : QWidget(parent), m_titles(titles), m_current(current)
{
    for (int i = 0; i < titles.size(); ++i) {
        // Starting at the final value shows the rail without animation: with `current` 1 the first
        // two bars are full at once.
        m_fill.push_back(std::make_unique<design::SpringValue>(i <= current ? 1 : 0));
        connect(m_fill.back().get(), &design::SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
    }
    nameStep();
}

// A screen reader hears the step and its place among the steps, which the bars show.
void StepRail::nameStep()
{
    // Steps count from 0 but are spoken from 1, so `current` 1 of five reads as step 2 of 5. An
    // index out of range gives an empty title.
    setAccessibleName(Language::pick(QStringLiteral("%1, step %2 of %3"), QStringLiteral("%1, bước %2 trên %3"))
                          .arg(m_titles.value(m_current))
                          .arg(m_current + 1)
                          .arg(m_titles.size()));
}

void StepRail::setCurrent(int current)
{
    m_current = current;
    for (int i = 0; i < int(m_fill.size()); ++i)
        m_fill[i]->animateTo(i <= current ? 1 : 0, railSpring);
    nameStep();
    // Title colours and weights change at once, without waiting for a spring to report a value.
    update();
}

QSize StepRail::sizeHint() const
{
    // The extra 1 covers the fraction int() drops: a title 14.2 high gives 24.2, cut to 24, still
    // above the 23.2 needed.
    return {380, int(QFontMetricsF(design::uiFont(railTitlePoints)).height() + titleToBar + barHeight + 1)};
}

void StepRail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int count = int(m_titles.size());
    if (count == 0)
        return;
    // Gaps lie only between steps: five steps in a width of 380 get (380 - 32) / 5 = 69.6 each,
    // and the third starts at 2 * 77.6 = 155.2. The return above keeps `count` from dividing by
    // zero.
    const qreal stepWidth = (width() - railGap * (count - 1)) / count;
    const qreal barTop = height() - barHeight;
    for (int i = 0; i < count; ++i) {
        const qreal x = i * (stepWidth + railGap);
        const bool isCurrent = i == m_current;
        painter.setFont(design::uiFont(railTitlePoints, isCurrent ? QFont::DemiBold : QFont::Normal));
        painter.setPen((isCurrent ? design::Palette::ink : i < m_current ? design::Palette::muted : design::Palette::faint).in(this));
        const QRectF titleBox(x, 0, stepWidth, barTop - titleToBar);
        painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(m_titles[i], Qt::ElideRight, int(stepWidth)));
        const QRectF bar(x, barTop, stepWidth, barHeight);
        // Without this the title's pen would outline the bars.
        painter.setPen(Qt::NoPen);
        painter.setBrush(design::Palette::line.in(this));
        painter.drawRoundedRect(bar, barHeight / 2, barHeight / 2);
        // Keeps the accent inside its track whatever the spring reports; 0.5 fills 34.8 of a 69.6
        // wide step.
        const qreal fill = std::clamp(m_fill[i]->value(), 0.0, 1.0);
        if (fill > 0) {
            painter.setBrush(design::Palette::accent.in(this));
            painter.drawRoundedRect(QRectF(x, barTop, stepWidth * fill, barHeight), barHeight / 2, barHeight / 2);
        }
    }
}

} // namespace onboarding
