#include "permissionpage.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/motion.h"
#include "design/palette.h"
#include "model/language.h"
#include "onboardingpieces.h"
#include "switchhint.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace onboarding {

namespace {

constexpr qreal tileSide = 40;
constexpr int rise = 18;

/// The permission's icon on its tile: accent when granted with a check mark, else a light accent tint.
class IconTile : public QWidget {
public:
    IconTile(const QString &symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
    {
        setFixedSize(int(tileSide), int(tileSide));
    }
    void setGranted(bool granted)
    {
        m_granted = granted;
        update();
    }

protected:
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

QString allowTitle()
{
    return Language::pick(QStringLiteral("Allow"), QStringLiteral("Cho phép"));
}

} // namespace

PermissionCard::PermissionCard(const QString &symbol, const QString &title, const QString &why, bool required,
                               bool granted, QWidget *parent)
    : QWidget(parent), m_symbol(symbol), m_required(required), m_granted(granted)
{
    setAccessibleName(title);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    auto *tile = new IconTile(symbol, this);
    m_tile = tile;
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(new design::TextLabel(title, design::Palette::ink, design::uiFont(14, QFont::DemiBold), this));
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
    m_detail = new design::TextLabel(QString(), design::Palette::faint, design::uiFont(11), this);
    m_detail->setWordWrap(true);
    m_detail->hide();
    column->addWidget(m_detail);
    row->addLayout(column, 1);
    row->addSpacing(12);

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

    design::CapsuleButton *allow = required ? static_cast<design::CapsuleButton *>(new design::PillButton(allowTitle()))
                                            : new design::GhostButton(allowTitle());
    allow->setParent(this);
    allow->setAccessibleName(allowTitle() + QStringLiteral(" — ") + title);
    connect(allow, &QAbstractButton::clicked, this, &PermissionCard::allowClicked);
    m_allow = allow;
    row->addWidget(allow, 0, Qt::AlignVCenter);

    m_ripple.setStartValue(0.0);
    m_ripple.setEndValue(1.0);
    m_ripple.setDuration(900);
    connect(&m_ripple, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    applyState();
}

void PermissionCard::setGranted(bool granted)
{
    if (granted == m_granted)
        return;
    m_granted = granted;
    applyState();
    if (!design::Motion::reduceMotion())
        m_ripple.start();
}

void PermissionCard::setDetail(const QString &text)
{
    m_detail->setText(text);
    m_detail->setAccessibleName(text);
    m_detail->setVisible(!text.isEmpty());
}

void PermissionCard::applyState()
{
    static_cast<IconTile *>(m_tile)->setGranted(m_granted);
    m_badge->setVisible(!m_granted);
    m_grantedLabel->setVisible(m_granted);
    m_allow->setVisible(!m_granted);
    update();
}

void PermissionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    design::paintRoundedRect(painter, box, 14, design::Palette::raised.in(this),
                             m_granted ? design::Palette::accent.in(this, 0.55) : design::Palette::line.in(this),
                             m_granted ? 1.5 : 1);
    if (m_ripple.state() != QAbstractAnimation::Running)
        return;
    // The ring grows from the icon over 0.9 s, flashing in at once and fading as it grows.
    const qreal t = m_ripple.currentValue().toReal();
    const qreal scale = 1 + 1.4 * QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
    const qreal opacity = t < 0.05 / 0.9 ? 0.9 * t / (0.05 / 0.9)
                                         : 0.9 * (1 - QEasingCurve(QEasingCurve::InOutCubic).valueForProgress((t - 0.05 / 0.9) / (0.85 / 0.9)));
    const QRectF tile = QRectF(m_tile->geometry());
    const QRectF ring = design::squareAround(tile.center(), tileSide * scale);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(design::Palette::accent.in(this, opacity), 2));
    painter.drawRoundedRect(ring, 10 * scale, 10 * scale);
}

PermissionPage::PermissionPage(const Facts &facts, QWidget *parent) : QWidget(parent), m_facts(facts)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Heading(
        Language::pick(QStringLiteral("Flip the switch, once"), QStringLiteral("Bật công tắc, một lần")),
        Language::pick(QStringLiteral("Tavrenix catches its shortcuts and reads the selected text through your X11 "
                                      "desktop. Press Allow to turn on text access for other apps; the app picks up "
                                      "the permission at once, no relaunch."),
                       QStringLiteral("Tavrenix bắt phím tắt và đọc đoạn text đang chọn qua màn hình X11. Bấm Cho phép "
                                      "để các app khác chia sẻ chữ; app tự nhận quyền ngay, không phải mở lại.")),
        this));
    column->addSpacing(24);

    m_accessibility = new PermissionCard(
        QStringLiteral("accessibility"),
        Language::pick(QStringLiteral("Accessibility"), QStringLiteral("Trợ năng (Accessibility)")),
        Language::pick(QStringLiteral("Catches the shortcuts and reads and replaces the selected text. Without it the "
                                      "shortcuts reach no app at all."),
                       QStringLiteral("Bắt phím tắt, đọc và ghi đè đoạn text đang chọn. Thiếu nó thì phím tắt không tới "
                                      "được app nào cả.")),
        true, facts.trusted, this);
    m_screenRecording = new PermissionCard(
        QStringLiteral("viewfinder"), Language::pick(QStringLiteral("Screen Recording"), QStringLiteral("Ghi màn hình")),
        Language::pick(QStringLiteral("Only the OCR shortcut needs it, to read the text in the box you drag. An X11 "
                                      "session allows it without asking."),
                       QStringLiteral("Chỉ phím OCR cần, để đọc chữ trong vùng bạn kéo. Phiên X11 cho phép sẵn, không "
                                      "cần hỏi.")),
        false, facts.canRecord, this);
    connect(m_accessibility, &PermissionCard::allowClicked, this, &PermissionPage::allowAccessibility);
    connect(m_screenRecording, &PermissionCard::allowClicked, this, &PermissionPage::allowScreenRecording);
    column->addWidget(m_accessibility);
    column->addSpacing(12);
    column->addWidget(m_screenRecording);
    design::reveal(m_accessibility, 2, rise);
    design::reveal(m_screenRecording, 3, rise);
    setAssistiveText(facts.assistiveText);

    column->addSpacing(22);
    m_hint = new SwitchHint(this);
    m_stuckNotice = new design::Notice(
        design::Notice::Kind::info,
        Language::pick(QStringLiteral("Turned on but not picked up? Tavrenix needs an X11 display with the XTEST and "
                                      "XInput extensions. Log out, choose the \"Xorg\" or \"X11\" session on the login "
                                      "screen, and start Tavrenix again."),
                       QStringLiteral("Đã bật mà app chưa nhận? Tavrenix cần màn hình X11 có phần mở rộng XTEST và "
                                      "XInput. Hãy đăng xuất, chọn phiên \"Xorg\" hoặc \"X11\" ở màn hình đăng nhập rồi "
                                      "mở lại Tavrenix.")),
        this);
    m_sessionNotice = new design::Notice(
        design::Notice::Kind::warn,
        Language::pick(QStringLiteral("This session has no X11 display, and Tavrenix needs an X11 session. Log out and "
                                      "choose the \"Xorg\" or \"X11\" session on the login screen."),
                       QStringLiteral("Phiên này không có màn hình X11, mà Tavrenix cần phiên X11. Hãy đăng xuất và chọn "
                                      "phiên \"Xorg\" hoặc \"X11\" ở màn hình đăng nhập.")),
        this);
    m_instructions = new design::Notice(design::Notice::Kind::info, QString(), this);
    m_instructions->hide();
    for (QWidget *help : {static_cast<QWidget *>(m_hint), static_cast<QWidget *>(m_stuckNotice),
                          static_cast<QWidget *>(m_sessionNotice)}) {
        column->addWidget(help, 0, Qt::AlignLeft);
        design::reveal(help, 4, rise);
    }
    m_stuckNotice->setMaximumWidth(632);
    m_sessionNotice->setMaximumWidth(632);
    column->addSpacing(10);
    column->addWidget(m_instructions);
    column->addStretch();
    updateHelp();
}

void PermissionPage::setGranted(bool trusted, bool canRecord)
{
    m_facts.trusted = trusted;
    m_facts.canRecord = canRecord;
    m_accessibility->setGranted(trusted);
    m_screenRecording->setGranted(canRecord);
    updateHelp();
}

void PermissionPage::setAssistiveText(bool enabled)
{
    m_facts.assistiveText = enabled;
    m_accessibility->setDetail(
        enabled ? Language::pick(QStringLiteral("Text access for other apps (AT-SPI) is on."),
                                 QStringLiteral("Chia sẻ chữ cho app khác (AT-SPI) đang bật."))
                : Language::pick(QStringLiteral("Text access for other apps (AT-SPI) is off: some apps then share their "
                                                "text only by copy and paste."),
                                 QStringLiteral("Chia sẻ chữ cho app khác (AT-SPI) đang tắt: khi đó một số app chỉ đưa "
                                                "chữ qua copy và dán.")));
}

void PermissionPage::setStuck()
{
    m_facts.stuck = true;
    updateHelp();
}

void PermissionPage::showInstructions(const QString &text)
{
    m_instructions->setText(text);
    m_instructions->show();
}

void PermissionPage::updateHelp()
{
    const bool missing = !m_facts.trusted;
    m_sessionNotice->setVisible(missing && !m_facts.x11Session);
    m_stuckNotice->setVisible(missing && m_facts.x11Session && m_facts.stuck);
    m_hint->setVisible(missing && m_facts.x11Session && !m_facts.stuck);
    if (!missing)
        m_instructions->hide();
}

} // namespace onboarding
