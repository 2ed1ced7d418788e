/*
 * Builds the permission step from three cards with notices under them, and keeps both in step with
 * what the page is told about the desktop. Nothing here asks for a permission: a click travels up
 * as a signal from card to page, and the answer comes back through setGranted or showTurnedOn.
 * Those two store the new value in the page's facts, hand it to the cards and end in updateHelp,
 * which picks the notices. Each card keeps its own granted flag, and applyState turns that flag
 * into what is visible.
 */
#include "permissionpage.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "onboardingpieces.h"

#include <QEasingCurve>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace onboarding {

namespace {

// Sizes the icon tile and also the ring that PermissionCard::paintEvent draws around it, so the
// ring starts exactly on the tile's edge.
constexpr qreal tileSide = 40;
constexpr int rise = 18;

/// The permission's icon on its tile: accent when granted with a check mark, else a light accent tint.
class IconTile : public QWidget {
public:
    IconTile(const QString &symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
    {
        setFixedSize(int(tileSide), int(tileSide));
    }
    // Repaints even when the value is unchanged, because applyState also comes through here after
    // a palette change.
    void setGranted(bool granted)
    {
        m_granted = granted;
        update();
    }

protected:
    // Colours are looked up from the palette at every paint, so a theme change needs nothing more
    // than a repaint.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintRoundedRect(painter, rect(), 10, design::Palette::accent.in(this, m_granted ? 1 : 0.1));
        const qreal side = design::symbolSide(16);
        design::paintSymbol(painter, m_granted ? QStringLiteral("checkmark") : m_symbol,
                            design::squareAround(QRectF(rect()).center(), side),
                            (m_granted ? design::Palette::onAccent : design::Palette::accent).in(this), QFont::DemiBold);
    }

private:
    QString m_symbol;
    bool m_granted = false;
};

} // namespace

// The initial state goes in through the initialiser and applyState instead of setGranted, so a
// card that is already granted when built shows it without a ring.
PermissionCard::PermissionCard(const QString &symbol, const QString &title, const QString &why, bool required,
                               bool granted, const QString &action, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_required(required), m_granted(granted)
{
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto *tile = new IconTile(symbol, this);
    // Kept as a plain QWidget because IconTile is local to this file. applyState casts it back
    // unchecked, so nothing but an IconTile may be stored here.
    m_tile = tile;
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new design::TextLabel(title, design::Palette::ink, design::uiFont(14, QFont::DemiBold), this));
    // Shown only until the permission is granted. A missing required permission warns; a missing
    // optional one just reads as optional, in a faint colour.
    m_badge = new design::TextLabel(required ? Language::pick(QStringLiteral("not granted yet"), QStringLiteral("chưa có quyền"))
                                             : Language::pick(QStringLiteral("optional"), QStringLiteral("tuỳ chọn")),
                                    required ? design::Palette::warn : design::Palette::faint,
                                    design::uiFont(11, QFont::Medium), this);
    titleRow->addWidget(m_badge);
    titleRow->addStretch();
    column->addLayout(titleRow);
    auto *whyLabel = new design::TextLabel(why, design::Palette::muted, design::uiFont(12), this);
    whyLabel->setWordWrap(true);
    column->addWidget(whyLabel);
    // Starts empty and hidden, so the column keeps no gap for it until setDetail brings text.
    m_detail = new design::TextLabel(QString(), design::Palette::faint, design::uiFont(11), this);
    m_detail->setWordWrap(true);
    m_detail->hide();
    column->addWidget(m_detail);
    // The stretch gives the texts all spare width; the tile, the granted label and the button keep
    // their own.
    row->addLayout(column, 1);
    row->addSpacing(12);

    // Shares the right end of the card with the action button: applyState shows this row when
    // granted and the button when not, so the two are never up together.
    auto *grantedRow = new QWidget(this);
    auto *grantedLayout = new QHBoxLayout(grantedRow);
    grantedLayout->setContentsMargins(0, 0, 0, 0);
    grantedLayout->setSpacing(4);
    grantedLayout->addWidget(new design::SymbolIcon(QStringLiteral("checkmark.circle.fill"), 12, design::Palette::accent,
                                                    QFont::DemiBold, grantedRow));
    const QString grantedText = Language::pick(QStringLiteral("granted"), QStringLiteral("đã có quyền"));
    grantedLayout->addWidget(new design::TextLabel(grantedText, design::Palette::accent, design::uiFont(12, QFont::DemiBold),
                                                   grantedRow));
    grantedRow->setAccessibleName(grantedText);
    m_grantedLabel = grantedRow;
    row->addWidget(grantedRow, 0, Qt::AlignVCenter);

    // An empty action leaves m_action null, which applyState and the users of actionButton() have
    // to allow for.
    if (!action.isEmpty()) {
        // The cast gives both branches a common type: pointers to two different subclasses do not
        // convert to each other, while the second branch then converts to the base by itself.
        design::CapsuleButton *button = required
                                            ? static_cast<design::CapsuleButton *>(new design::PillButton(action))
                                            : new design::GhostButton(action);
        button->setParent(this);
        // A screen reader can land on the button without the card around it, so the title is
        // added, as in "Turn on — Text in other apps".
        button->setAccessibleName(action + QStringLiteral(" — ") + title);
        connect(button, &QAbstractButton::clicked, this, &PermissionCard::actionClicked);
        m_action = button;
        row->addWidget(button, 0, Qt::AlignVCenter);
    }

    m_ripple.setStartValue(0.0);
    m_ripple.setEndValue(1.0);
    // In milliseconds, the same 0.9 s that paintEvent divides by for the opacity; change both
    // together.
    m_ripple.setDuration(900);
    // The animation only drives repaints, and the ring itself is drawn in paintEvent. The empty
    // qOverload picks the update() without arguments among its overloads.
    connect(&m_ripple, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    applyState();
}

// An unchanged value returns early, so reporting the same state again and again starts no ring. A
// change that comes while a ring is still running does not restart it, since start() does nothing
// on a running animation.
void PermissionCard::setGranted(bool granted)
{
    if (granted == m_granted)
        return;
    m_granted = granted;
    applyState();
    if (!design::Motion::reduceMotion())
        m_ripple.start();
}

// The accessible name follows the text, and visibility follows whether there is any, so an empty
// string takes the line out of the layout.
void PermissionCard::setDetail(const QString &text)
{
    m_detail->setText(text);
    m_detail->setAccessibleName(text);
    m_detail->setVisible(!text.isEmpty());
}

QString PermissionCard::detail() const
{
    return m_detail->text();
}

// Derives everything visible from m_granted and can be run at any time. The constructor,
// setGranted and a palette change all end here, so a new part that depends on the state belongs
// here too.
void PermissionCard::applyState()
{
    static_cast<IconTile *>(m_tile)->setGranted(m_granted);
    m_badge->setVisible(!m_granted);
    m_grantedLabel->setVisible(m_granted);
    if (m_action)
        m_action->setVisible(!m_granted);
    // The shadow is set in both states, with opacity 0 when not granted, so losing the permission
    // also takes the accent shadow away.
    design::castShadow(this, design::Palette::accent.in(this, m_granted ? 0.16 : 0), 18, 8);
    update();
}

// The shadow's colour is resolved when it is cast, not when the card is painted, so a new palette
// needs applyState and not just a repaint.
void PermissionCard::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        applyState();
    QWidget::changeEvent(event);
}

void PermissionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room inside the widget for the border, which is up to 1.5 wide.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    design::paintRoundedRect(painter, box, 14, design::Palette::raised.in(this),
                             m_granted ? design::Palette::accent.in(this, 0.55) : design::Palette::line.in(this),
                             m_granted ? 1.5 : 1);
    if (m_ripple.state() != QAbstractAnimation::Running)
        return;
    // The ring grows from the icon over 0.9 s, flashing in at once and fading as it grows.
    const qreal t = m_ripple.currentValue().toReal();
    // Runs from 1 to 2.4, so the ring's side goes from 40 to 96; halfway the curve gives 0.5, the
    // scale is 1.7 and the side 68. The tile is a child widget and paints over the card, so the
    // ring shows only outside it.
    const qreal scale = 1 + 1.4 * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
    // The first 0.05 s climb straight to 0.9 and the other 0.85 s ease down to 0. At t = 0.5 the
    // fade is about 0.47 through, the curve gives about 0.42, and the opacity is about 0.52.
    const qreal opacity = t < 0.05 / 0.9 ? 0.9 * t / (0.05 / 0.9)
                                         : 0.9 * (1 - QEasingCurve(QEasingCurve::InOutCubic).valueForProgress((t - 0.05 / 0.9) / (0.85 / 0.9)));
    // The tile is a direct child of the card, so its geometry is already in the coordinates
    // painted in here.
    const QRectF tile = QRectF(m_tile->geometry());
    const QRectF ring = design::squareAround(tile.center(), tileSide * scale);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(design::Palette::accent.in(this, opacity), 2));
    // The radius grows with the side, so the ring keeps the tile's shape: 10 at the start, 24 at
    // the end.
    painter.drawRoundedRect(ring, 10 * scale, 10 * scale);
}

// The notices are created after the cards, and updateHelp comes last because it touches all three
// of them.
PermissionPage::PermissionPage(const Facts &facts, QWidget *parent) : QWidget(parent), m_facts(facts)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Heading(
        Language::pick(QStringLiteral("What this desktop allows"), QStringLiteral("Máy này cho phép những gì")),
        Language::pick(QStringLiteral("Shortcuts need nothing granted on X11. Turning on text access lets Tavrenix "
                                      "work on text in other apps directly."),
                       QStringLiteral("Trên X11 phím tắt không cần cấp quyền. Bật chia sẻ chữ để Tavrenix làm việc "
                                      "trực tiếp với chữ trong app khác.")),
        this));
    column->addSpacing(24);

    // The one required card. It gets no action, as nothing on this page can grant X11 input; when
    // it is missing, one of the notices below says what to do.
    m_input = new PermissionCard(
        QStringLiteral("keyboard"), Language::pick(QStringLiteral("Shortcuts"), QStringLiteral("Phím tắt")),
        Language::pick(QStringLiteral("Catches the shortcuts and types for you through X11 input (XTEST and XInput 2). "
                                      "Without it the shortcuts reach no app at all."),
                       QStringLiteral("Bắt phím tắt và gõ thay bạn qua nhập liệu X11 (XTEST và XInput 2). Thiếu nó thì "
                                      "phím tắt không tới được app nào cả.")),
        true, facts.trusted, QString(), this);
    // Takes its state from assistiveText, which later changes only through showTurnedOn and not
    // through setGranted.
    m_text = new PermissionCard(
        QStringLiteral("accessibility"),
        Language::pick(QStringLiteral("Text in other apps"), QStringLiteral("Chữ trong app khác")),
        Language::pick(QStringLiteral("Reads and replaces the selected text directly through the accessibility "
                                      "interface. While it is off, Tavrenix copies and pastes instead."),
                       QStringLiteral("Đọc và thay đoạn chữ đang chọn trực tiếp qua giao diện trợ năng. Khi nó tắt, "
                                      "Tavrenix sao chép và dán thay thế.")),
        false, facts.assistiveText, Language::pick(QStringLiteral("Turn on"), QStringLiteral("Bật")), this);
    m_screenRecording = new PermissionCard(
        QStringLiteral("viewfinder"), Language::pick(QStringLiteral("Screen capture"), QStringLiteral("Chụp màn hình")),
        Language::pick(QStringLiteral("Only the OCR shortcut needs it, to read the text in the box you drag. An X11 "
                                      "session allows it without asking."),
                       QStringLiteral("Chỉ phím OCR cần, để đọc chữ trong vùng bạn kéo. Phiên X11 cho phép sẵn, không "
                                      "cần hỏi.")),
        false, facts.canRecord, Language::pick(QStringLiteral("Allow"), QStringLiteral("Cho phép")), this);
    // The clicks are only passed on; a card keeps its look until the page is told the new state.
    connect(m_text, &PermissionCard::actionClicked, this, &PermissionPage::turnOnText);
    connect(m_screenRecording, &PermissionCard::actionClicked, this, &PermissionPage::allowScreenRecording);
    int order = 2;
    for (PermissionCard *card : {m_input, m_text, m_screenRecording}) {
        // The gap goes before each card but the first, so none is left over after the last.
        if (card != m_input)
            column->addSpacing(10);
        column->addWidget(card);
        // The cards take orders 2, 3 and 4; the notices below follow with 5.
        design::reveal(card, order++, rise);
    }

    column->addSpacing(16);
    const auto notice = [this, column](design::Notice::Kind kind, const QString &text) {
        auto *shown = new design::Notice(kind, text, this);
        column->addWidget(shown);
        design::reveal(shown, 5, rise);
        return shown;
    };
    m_sessionNotice = notice(
        design::Notice::Kind::warn,
        Language::pick(QStringLiteral("This session gives Tavrenix no X11 access (a Wayland session), so the "
                                      "shortcuts cannot work here. Log out and choose the \"Xorg\" or \"X11\" session "
                                      "on the login screen."),
                       QStringLiteral("Phiên này không cho Tavrenix dùng X11 (phiên Wayland), nên phím tắt không chạy "
                                      "được ở đây. Hãy đăng xuất và chọn phiên \"Xorg\" hoặc \"X11\" ở màn hình đăng "
                                      "nhập.")));
    m_displayNotice = notice(
        design::Notice::Kind::warn,
        Language::pick(QStringLiteral("This X11 display lacks the XTEST or XInput 2 extension, so the shortcuts cannot "
                                      "work here. Choose the \"Xorg\" session on the login screen, or ask whoever "
                                      "set up this computer to turn them on."),
                       QStringLiteral("Màn hình X11 này thiếu phần mở rộng XTEST hoặc XInput 2, nên phím tắt không chạy "
                                      "được ở đây. Hãy chọn phiên \"Xorg\" ở màn hình đăng nhập, hoặc nhờ người cài "
                                      "máy bật chúng lên.")));
    m_busNotice = notice(
        design::Notice::Kind::info,
        Language::pick(QStringLiteral("Text access did not turn on: this desktop has no accessibility bus running. "
                                      "Install the at-spi2-core package and log in again. Until then Tavrenix copies "
                                      "and pastes the text."),
                       QStringLiteral("Chưa bật được chia sẻ chữ: máy này không chạy bus trợ năng. Hãy cài gói "
                                      "at-spi2-core rồi đăng nhập lại. Trong lúc chờ, Tavrenix sao chép và dán chữ.")));
    // Kept out of updateHelp: it has no text of its own and stays hidden until showInstructions
    // gives it one.
    m_instructions = new design::Notice(design::Notice::Kind::info, QString(), this);
    m_instructions->hide();
    column->addSpacing(10);
    column->addWidget(m_instructions);
    column->addStretch();
    updateHelp();
}

// The session type stays as it was given at construction. Cards ignore a value they already have,
// so this may be called repeatedly with the same readings.
void PermissionPage::setGranted(bool trusted, bool canRecord)
{
    m_facts.trusted = trusted;
    m_facts.canRecord = canRecord;
    m_input->setGranted(trusted);
    m_screenRecording->setGranted(canRecord);
    updateHelp();
}

// If the bus was off and is still off, the card sees no change and stays as it is, but m_turnedOff
// becomes true and the bus notice appears. That flag starts false, so a page that opens with text
// access off gives no such advice before an attempt.
void PermissionPage::showTurnedOn(bool enabled)
{
    m_facts.assistiveText = enabled;
    m_turnedOff = !enabled;
    m_text->setGranted(enabled);
    // Toolkits look at the bus when an app starts.
    m_text->setDetail(enabled ? Language::pick(QStringLiteral("Apps that were already open may need a restart before "
                                                              "they share their text."),
                                               QStringLiteral("Các app đang mở có thể cần mở lại mới chia sẻ chữ."))
                              : QString());
    updateHelp();
}

void PermissionPage::showInstructions(const QString &text)
{
    m_instructions->setText(text);
    m_instructions->show();
}

// Asks isVisibleTo(this) and not isVisible(), so a notice counts as showing even while the page or
// its window is hidden. The instructions are included once shown.
QString PermissionPage::shownNotices() const
{
    QStringList texts;
    for (const design::Notice *notice : findChildren<design::Notice *>())
        if (notice->isVisibleTo(this))
            for (const QLabel *label : notice->findChildren<QLabel *>())
                texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

// At most one of the first two shows: none when input works, the session notice without X11, the
// display notice when X11 is there but input still fails. The bus notice is independent and can
// join either.
void PermissionPage::updateHelp()
{
    m_sessionNotice->setVisible(!m_facts.trusted && !m_facts.x11Session);
    m_displayNotice->setVisible(!m_facts.trusted && m_facts.x11Session);
    m_busNotice->setVisible(m_turnedOff);
}

} // namespace onboarding
