/*
 * Lets the user pick a profession and previews the presets it brings, or shows a notice instead
 * once the presets are no longer an unchanged seed. A click on a card only writes the profession
 * to the shared OnboardingState; its professionChanged signal then updates the cards and the
 * preview, so a change from elsewhere looks the same. A change in the store rebuilds the body only
 * when the presets stop or start being a seed. The choice reaches the store's presets only through
 * applyProfession.
 */
#include "rolepage.h"

#include "design/arrowkeygroup.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/keycap.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "model/presetstore.h"
#include "onboardingpieces.h"
#include "onboardingstate.h"
#include "settings/settingsstore.h"

#include <QEvent>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace onboarding {

namespace {

constexpr qreal riseOf = 18;
// Choosing a card moves the cards and the preview rows on one spring.
constexpr design::Spring choiceSpring{0.35, 0.8};

// There is no default case, so a compiler can warn when a new profession lacks an icon; the empty
// return covers a value outside the list.
QString symbolOf(Profession::Value profession)
{
    switch (profession) {
    case Profession::dev: return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case Profession::designer: return QStringLiteral("paintpalette");
    case Profession::product: return QStringLiteral("map");
    case Profession::marketing: return QStringLiteral("megaphone");
    case Profession::sales: return QStringLiteral("bubble.left.and.bubble.right");
    case Profession::hr: return QStringLiteral("person.2");
    case Profession::office: return QStringLiteral("doc.text");
    case Profession::student: return QStringLiteral("graduationcap");
    }
    return {};
}

/// The keys of the first enabled binding that arms the leader; none when no binding does.
QStringList leaderKeys(const QList<KeyBinding> &bindings)
{
    for (const KeyBinding &binding : bindings) {
        if (binding.enabled && binding.action.as<TriggerAction::EnterLeader>())
            return design::capLabels(binding.trigger);
    }
    // With no leader, previewRow's accessible name is made from the preset's own key alone.
    return {};
}

/// One preset the chosen profession brings: its key over nothing, its name beside it. Read as the whole way to
/// run it, leader included.
QWidget *previewRow(const Preset &preset, const QStringList &leader, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new design::Keycap(preset.chord.toUpper(), design::KeycapState::plain, 24, row), 0, Qt::AlignVCenter);
    auto *name = new design::TextLabel(preset.name, design::Palette::muted, design::uiFont(12), row);
    line->addWidget(name, 0, Qt::AlignVCenter);
    line->addStretch();
    row->setAccessibleName(design::keysLabel(leader + QStringList{preset.chord.toUpper()}, preset.name));
    return row;
}

} // namespace

// The spring starts at its resting value, so a card that is chosen from the start does not
// animate. showLook is called once by hand because no value has changed yet to trigger it.
RoleCard::RoleCard(Profession::Value profession, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_profession(profession)
    , m_selected(selected)
    , m_look(selected ? 1 : 0)
{
    setText(L::professionName(profession));
    setAccessibleName(text());
    setCursor(Qt::PointingHandCursor);
    // The small minimum width lets the four columns shrink with the window, while the height stays
    // at 70.
    setMinimumSize(10, 70);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_look, &design::SpringValue::valueChanged, this, &RoleCard::showLook);
    showLook();
}

void RoleCard::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // Set before the calls below, so that anything they ask of the card already gets the new
    // state.
    m_selected = selected;
    design::notifyChosenChanged(*this);
    // On a change of profession the cards are updated one after another, so for a moment none or
    // two are chosen. Each card that changes places the tab stop again, and the last call sees the
    // final choice.
    if (auto *group = design::ArrowKeyGroup::of(parentWidget()))
        group->placeTabStop();
    // A hidden card jumps straight to the end, so it is already settled when the page appears.
    if (isVisible() && !design::Motion::reduceMotion())
        m_look.animateTo(selected ? 1 : 0, choiceSpring);
    else
        m_look.jumpTo(selected ? 1 : 0);
}

qreal RoleCard::look() const
{
    // The spring overshoots; colours cannot.
    return qBound(0.0, m_look.value(), 1.0);
}

void RoleCard::showLook()
{
    design::castShadow(this, design::Palette::accent.in(this, 0.25 * look()), 14, 6);
    update();
}

// The shadow keeps the colour it was cast with, so a new palette has to cast it again even while
// the spring rests.
void RoleCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        showLook();
    QAbstractButton::changeEvent(event);
}

QSize RoleCard::sizeHint() const
{
    return {120, 70};
}

void RoleCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Every colour goes through the same mix, so fill, border, icon and text change together:
    // plain at look 0, chosen at 1.
    const auto blend = [this](const design::PaletteColor &plain, const design::PaletteColor &chosen) {
        return design::mix(plain.in(this), chosen.in(this), look());
    };
    design::paintRoundedRect(painter, box, 12, blend(design::Palette::raised, design::Palette::accent),
                             blend(design::Palette::line, design::Palette::accent));
    const QColor ink = blend(design::Palette::ink, design::Palette::onAccent);
    const qreal side = design::symbolSide(16);
    design::paintSymbol(painter, symbolOf(m_profession), QRectF(12, 12, side, side),
                        blend(design::Palette::accent, design::Palette::onAccent), QFont::DemiBold);
    // One line, shrinking to 85 % before it is cut.
    QFont font = design::uiFont(12.5, QFont::DemiBold);
    // Leaves 12 on each side; a card 120 wide has 96 for its name.
    const qreal room = width() - 24;
    // Pixel sizes are whole numbers above 0: 12.5 × 0.85 is 10.625, which rounds to 11. The
    // metrics below are taken after this, so height and cut are measured with the font really
    // used.
    if (QFontMetricsF(font).horizontalAdvance(text()) > room)
        font.setPixelSize(std::max(1, qRound(12.5 * 0.85)));
    painter.setFont(font);
    painter.setPen(ink);
    const QRectF textBox(12, 12 + side + 10, room, QFontMetricsF(font).height());
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignTop,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, room));
}

RolePage::RolePage(SettingsStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(24);
    column->addWidget(new Heading(
        Language::pick(QStringLiteral("What do you do?"), QStringLiteral("Bạn làm công việc gì?")),
        Language::pick(QStringLiteral("Pick one and Tavrenix sets up keys for the small chores of your day. Change, "
                                      "add or remove any of them later in Settings."),
                       QStringLiteral("Chọn một, Tavrenix cài sẵn mấy phím cho những việc vặt hằng ngày của bạn. Đổi, "
                                      "thêm, bớt lúc nào cũng được trong Cài đặt.")),
        this));
    // Must come before rebuildBody: with the heading at index 0 and this stretch behind it, the
    // body can be inserted at index 1 each time.
    column->addStretch();
    rebuildBody();
    // The signal also comes for edits that leave the seed state alone; skipping those keeps the
    // body from being rebuilt and revealed again.
    connect(&store, &SettingsStore::changed, this, [this] {
        if (PresetStore::isSeed(m_store.presets()) != m_seeded)
            rebuildBody();
    });
    // Harmless while the notice is up: the card list is empty then and fillPreview returns at
    // once.
    connect(&OnboardingState::shared(), &OnboardingState::professionChanged, this, [this] {
        for (RoleCard *card : m_cards)
            card->setSelected(card->profession() == OnboardingState::shared().profession());
        fillPreview();
    });
}

bool RolePage::showsNotice() const
{
    return !m_seeded;
}

void RolePage::rebuildBody()
{
    // Deletes the cards and preview rows along with the body, so the list and the layout pointer
    // are cleared before anything can use them.
    delete m_body;
    m_cards.clear();
    m_preview = nullptr;
    m_seeded = PresetStore::isSeed(m_store.presets());
    auto *column = static_cast<QVBoxLayout *>(layout());
    if (!m_seeded) {
        m_body = new design::Notice(
            design::Notice::Kind::info,
            Language::pick(QStringLiteral("You've customised your keys, so Tavrenix leaves them as they are."),
                           QStringLiteral("Bạn đã tự sửa bộ phím nên Tavrenix giữ nguyên, không ghi đè.")),
            this);
        column->insertWidget(1, m_body);
        design::reveal(m_body, 2, riseOf);
        return;
    }
    m_body = new QWidget(this);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *gridHolder = new QWidget(m_body);
    auto *grid = new QGridLayout(gridHolder);
    // The gap below the grid lies inside it, where the chosen card's shadow falls.
    grid->setContentsMargins(0, 0, 0, 26);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    // The grid holder owns the group, so no pointer is kept; RoleCard::setSelected finds it
    // through its parent. The 4 has to match the grid's columns.
    new design::ArrowKeyGroup(gridHolder, 4);
    for (const Profession::Value profession : Profession::allCases) {
        auto *card = new RoleCard(profession, profession == OnboardingState::shared().profession(), gridHolder);
        connect(card, &QAbstractButton::clicked, this, [profession] { OnboardingState::shared().setProfession(profession); });
        // The card is not in the list yet, so the size is its index: the fifth card has index 4
        // and goes to row 1, column 0.
        grid->addWidget(card, int(m_cards.size()) / 4, int(m_cards.size()) % 4);
        m_cards.append(card);
    }
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    body->addWidget(gridHolder);

    auto *preview = new QWidget(m_body);
    auto *previewColumn = new QVBoxLayout(preview);
    previewColumn->setContentsMargins(0, 0, 0, 0);
    previewColumn->setSpacing(12);
    previewColumn->addWidget(new design::Eyebrow(Language::pick(QStringLiteral("You'll get"), QStringLiteral("Bạn sẽ có")), preview));
    auto *rows = new QWidget(preview);
    m_preview = new QGridLayout(rows);
    m_preview->setContentsMargins(0, 0, 0, 0);
    m_preview->setHorizontalSpacing(10);
    m_preview->setVerticalSpacing(12);
    for (int c = 0; c < 3; ++c)
        m_preview->setColumnStretch(c, 1);
    previewColumn->addWidget(rows);
    body->addWidget(preview);
    column->insertWidget(1, m_body);
    // Needs m_preview in place, since it returns without one.
    fillPreview();
    design::reveal(gridHolder, 2, riseOf);
    design::reveal(preview, 3, riseOf);
}

void RolePage::fillPreview()
{
    if (!m_preview)
        return;
    // Rows whose preset stays keep their widget and move; the others fade out and in.
    QHash<QString, QWidget *> old;
    // takeAt hands over the layout item but not its widget, so deleting the item leaves the row
    // alive for reuse. Rows are found again by object name, which holds the preset's id.
    while (QLayoutItem *item = m_preview->takeAt(0)) {
        if (QWidget *row = item->widget())
            old.insert(row->objectName(), row);
        delete item;
    }
    const QList<Preset> seeds = PresetStore::seed(OnboardingState::shared().profession());
    for (int i = 0; i < seeds.size(); ++i) {
        // take also removes the entry, so what stays in old is what has to go. With rows a, b, c
        // and seeds b, d, row b is reused, d is made, and a and c are left.
        QWidget *row = old.take(seeds[i].id);
        const bool fresh = row == nullptr;
        if (fresh) {
            row = previewRow(seeds[i], leaderKeys(m_store.bindings()), m_preview->parentWidget());
            row->setObjectName(seeds[i].id);
        }
        // Three to a row: index 4 lands in row 1, column 1.
        m_preview->addWidget(row, i / 3, i % 3, Qt::AlignLeft);
        // On the first fill the page is still being constructed and not visible, so the rows
        // arrive with the reveal of the whole preview.
        if (fresh && isVisible() && !design::Motion::reduceMotion())
            design::BlurFade::show(row, choiceSpring);
    }
    // These rows have left the layout but are still children of its widget; they are deleted once
    // control is back in the event loop.
    for (QWidget *gone : std::as_const(old))
        gone->deleteLater();
}

// Checks the store again at the moment of the call instead of relying on m_seeded, so presets
// edited since the page was built are not replaced by a seed.
void RolePage::applyProfession(SettingsStore &store)
{
    if (!PresetStore::isSeed(store.presets()))
        return;
    saveOnNext(store, &SettingsStore::setPresets, PresetStore::seed(OnboardingState::shared().profession()),
               store.presets());
}

} // namespace onboarding
