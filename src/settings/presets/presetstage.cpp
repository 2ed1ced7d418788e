/*
 * Lays out one stage of the preset editor as a card and paints the line that joins two stages. The
 * PresetStage constructor puts the badge, the title and an optional subtitle in a header row and
 * makes that row the first entry of m_items, the column inside the card. addItem() appends to the
 * same column, so items appear below the header in the order they are added.
 */
#include "presetstage.h"

#include "design/containers.h"
#include "design/drawing.h"
#include "design/palette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace settings {

using namespace design;

namespace {

constexpr int badgeSide = 18;
constexpr qreal badgeFillOpacity = 0.14;

/// The stage number on a faint accent disc; without a number, an empty square of the same size.
class StageBadge : public QWidget {
public:
    StageBadge(std::optional<int> number, QWidget *parent) : QWidget(parent), m_number(number)
    {
        setFixedSize(badgeSide, badgeSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Without a number nothing is painted, but the fixed size from the constructor still holds
        // the space, so the titles of all stages line up.
        if (!m_number)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent.in(this, badgeFillOpacity));
        painter.drawEllipse(rect());
        painter.setPen(Palette::accent.in(this));
        painter.setFont(uiFont(10, QFont::DemiBold, FontDesign::rounded));
        painter.drawText(rect(), Qt::AlignCenter, QString::number(*m_number));
    }

private:
    std::optional<int> m_number;
};

} // namespace

PresetStage::PresetStage(std::optional<int> number, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    auto *body = new QWidget;
    m_items = new QVBoxLayout(body);
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(12);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new StageBadge(number, body), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(new Eyebrow(title));
    // An empty subtitle adds no label, so it leaves no blank line or spacing under the title.
    if (!subtitle.isEmpty()) {
        auto *sub = new TextLabel(subtitle, Palette::faint, uiFont(11));
        sub->setWordWrap(true);
        titles->addWidget(sub);
    }
    header->addLayout(titles, 1);
    m_items->addLayout(header);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new Card(body, 14));
    setAccessibleName(title);
}

void PresetStage::addItem(QWidget *item)
{
    m_items->addWidget(item);
}

StageConnector::StageConnector(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(22);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StageConnector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line is 2 wide and centred: at a width of 100 it starts at 100 / 2.0 - 1 = 49 and ends
    // at 51. Dividing by 2.0 keeps the half pixel of an odd width.
    paintRoundedRect(painter, QRectF(width() / 2.0 - 1, 0, 2, height()), 1, Palette::line.in(this));
}

} // namespace settings
