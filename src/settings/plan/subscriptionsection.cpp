/*
 * Builds the scrolling plan page from the subscription's state: an invitation with the plans when
 * there is no account, otherwise the account, its tiers and a footer, with the plans added when
 * the account is not current. Showing the page refreshes the account and then loads the plans, and
 * the subscription's changed signal leads to rebuild. That method copies the state into the shown
 * members and recreates the cards from the copies, so the cards hold no live data. What must
 * survive a rebuild, such as whether the credits bar has grown or a sign-out failed, is kept in
 * the section itself.
 */
#include "subscriptionsection.h"

#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/logomark.h"
#include "gatewaysignin.h"
#include "model/language.h"
#include "model/messages.h"
#include "settings/listpieces.h"
#include "settings/settingsnav.h"
#include "settings/settingsstore.h"

#include <QDesktopServices>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace settings {

namespace {

namespace Palette = design::Palette;
using design::TextLabel;

constexpr qreal revealRise = 8;
// The limit includes the column's margins of 18 on both sides, so the cards get at most 640 - 36 =
// 604.
constexpr int columnWidth = 640;
// The largest account picture read; a picture is a few kilobytes.
constexpr qint64 maxPictureBytes = 4 * 1024 * 1024;

// Plain text is forced because names, descriptions and errors from the account and plan data pass
// through here; markup in them is shown literally instead of being rendered.
TextLabel *text(const QString &value, design::PaletteColor color, const QFont &font, bool wrap = false)
{
    auto *label = new TextLabel(value, color, font);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The children come without a parent; adding them to a layout already installed on the box makes
// the box their owner.
QWidget *column(int spacing, const QList<QWidget *> &children, int margin = 0)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
    return box;
}

// Hands its argument back so that it can wrap a card inside an addWidget call. Pieces given the
// same order share a place in the sequence.
QWidget *revealed(QWidget *widget, int order)
{
    design::reveal(widget, order, revealRise);
    return widget;
}

design::Card *card(int spacing, const QList<QWidget *> &children)
{
    return new design::Card(column(spacing, children));
}

MiniButton *miniButton(const QString &title, const QString &symbol)
{
    auto *button = new MiniButton(title, symbol);
    // The accessible name is set explicitly, so the button is announced by its title whatever the
    // symbol beside it.
    button->setAccessibleName(title);
    return button;
}

/// The date in the user's locale, month abbreviated, without a time.
QString abbreviatedDate(const QDateTime &date)
{
    const QLocale locale;
    // Takes the order of day and month from the locale's own short format. "M/d/yy" has M at 0 and
    // d at 2, giving "MMM d, yyyy"; "dd/MM/yyyy" has M at 3 and d at 0, giving "d MMM yyyy". A
    // year-first format such as "yyyy-MM-dd" also counts as month first.
    const bool monthFirst = locale.dateFormat(QLocale::ShortFormat).indexOf(QLatin1Char('M'))
                            < locale.dateFormat(QLocale::ShortFormat).indexOf(QLatin1Char('d'));
    // Converted to local time before the time is dropped, so a moment late in the UTC day can show
    // as the next day further east.
    return locale.toString(date.toLocalTime().date(), monthFirst ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy"));
}

/// The dot beside the plan name: accent when the status is current, warn otherwise.
class StatusDot : public QWidget {
public:
    // The status is fixed for the life of the dot; a changed account gets a new one through
    // rebuild.
    explicit StatusDot(bool current) : m_current(current) { setFixedSize(6, 6); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is looked up at each paint, so nothing has to be stored or refreshed when the
        // palette changes.
        painter.setBrush((m_current ? Palette::accent : Palette::warn).in(this));
        painter.drawEllipse(rect());
    }

private:
    bool m_current;
};

/// The invitation card: the surface in an accent frame with an accent glow below.
class PitchFrame : public QWidget {
public:
    PitchFrame()
    {
        auto *glow = new QGraphicsDropShadowEffect(this);
        glow->setBlurRadius(22);
        glow->setOffset(0, 10);
        // The widget takes ownership of the effect and holds one at a time; setting another would
        // delete the glow. It must be installed before updateGlow, which fetches it back from the
        // widget.
        setGraphicsEffect(glow);
        updateGlow();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        design::paintRoundedRect(painter, QRectF(rect()), 16, Palette::surface.in(this), Palette::accent.in(this, 0.55), 1.5);
    }
    void changeEvent(QEvent *event) override
    {
        // The frame picks its colours while painting, but the effect stores its own, so a palette
        // change has to be passed on to it.
        if (event->type() == QEvent::PaletteChange)
            updateGlow();
        QWidget::changeEvent(event);
    }

private:
    void updateGlow()
    {
        // The cast relies on the constructor having installed a drop shadow and on nothing
        // replacing it.
        static_cast<QGraphicsDropShadowEffect *>(graphicsEffect())->setColor(Palette::accent.in(this, 0.14));
    }
};

} // namespace

// The initial is what shows until a picture has loaded, and it stays when the address is not a web
// address, the request fails or the data is not a readable image.
Avatar::Avatar(const QString &url, const QString &initial, QNetworkAccessManager &network, QWidget *parent)
    : QWidget(parent), m_initial(initial)
{
    setFixedSize(32, 32);
    const QUrl address(url, QUrl::StrictMode);
    if (!Subscription::isWebAddress(address))
        return;
    m_reply = network.get(QNetworkRequest(address));
    // The size is checked as the data arrives, not once it is complete. Exactly 4,194,304 bytes
    // pass; one more aborts the request, which ends in the finished handler below with an error,
    // so the partial data is never decoded.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received) {
        if (received > maxPictureBytes)
            m_reply->abort();
    });
    connect(m_reply, &QNetworkReply::finished, this, [this] {
        QNetworkReply *reply = m_reply;
        // Deferred, because the reply is still emitting the signal that runs this handler.
        reply->deleteLater();
        if (reply->error() == QNetworkReply::NoError)
            m_picture.loadFromData(reply->readAll());
        update();
    });
}

Avatar::~Avatar()
{
    if (m_reply) {
        // Disconnected first: abort emits finished, and the handler would otherwise run on an
        // avatar that is being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void Avatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath circle;
    circle.addEllipse(box);
    painter.fillPath(circle, Palette::raised.in(this));
    if (!m_picture.isNull()) {
        painter.save();
        painter.setClipPath(circle);
        // Scales the picture to cover the box and centres it, so the clip trims the longer side
        // instead of distorting the image. A 200 by 100 picture becomes 64 by 32 and is drawn from
        // x = 16 - 32 = -16, which leaves 16 hanging over on each side.
        const QSizeF filled = QSizeF(m_picture.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        painter.drawImage(QRectF(box.center() - QPointF(filled.width() / 2, filled.height() / 2), filled), m_picture);
        painter.restore();
    } else {
        painter.setPen(Palette::muted.in(this));
        painter.setFont(design::uiFont(13, QFont::DemiBold));
        painter.drawText(box, Qt::AlignCenter, m_initial);
    }
    painter.setPen(QPen(Palette::line.in(this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
}

// The fraction is the share of the monthly credits that is left, 250 of 1000 giving 0.25; a
// monthly amount below 1 gives 0 and avoids a division by zero. The scale runs from 0 to 1 for the
// growing animation, and a bar built as already grown starts at 1 and skips it.
CreditsBar::CreditsBar(qint64 remaining, qint64 monthly, bool grown, QWidget *parent)
    : QWidget(parent)
    , m_fraction(monthly >= 1 ? qreal(remaining) / qreal(monthly) : 0)
    , m_scale(grown ? 1 : 0)
{
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&m_scale, &design::SpringValue::valueChanged, this, qOverload<>(&QWidget::update));
}

void CreditsBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The target is 0 only before the first animation, so hiding and showing the bar again does
    // not replay it. The signal goes out as the growth starts, not when it ends.
    if (m_scale.target() == 0) {
        m_scale.animateTo(1, {1.1, 0.9}, 250);
        emit grown();
    }
}

void CreditsBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const qreal h = height();
    painter.setBrush(Palette::line.in(this));
    painter.drawRoundedRect(QRectF(rect()), h / 2, h / 2);
    // The clamp holds a balance above the monthly amount to a full bar, and the minimum keeps a
    // sliver visible when nothing is left. At a width of 400, a fraction of 0.25 gives 100, or 50
    // halfway through the growth; a fraction of 0 gives 2. The scale is applied after the minimum
    // so that the bar can still start from nothing.
    const qreal width = std::max(2.0, this->width() * std::clamp(m_fraction, 0.0, 1.0)) * m_scale.value();
    if (width <= 0)
        return;
    painter.setBrush((isLow() ? Palette::warn : Palette::accent).in(this));
    // The horizontal radius shrinks with a narrow fill: at a width of 2 and a height of 5 it is 1
    // rather than 2.5, so the ends do not need more room than there is.
    painter.drawRoundedRect(QRectF(0, 0, width, h), std::min(h, width) / 2, h / 2);
}

// The store, subscription and sign-in are kept by reference and must outlive the section. The
// address opener is a replaceable member that the plan, card and manage buttons go through.
SubscriptionSection::SubscriptionSection(SettingsStore &store, Subscription &subscription, GatewaySignIn &signIn,
                                         QWidget *parent)
    : QScrollArea(parent), m_store(store), m_subscription(subscription), m_signIn(signIn)
{
    openUrl = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // A permanent bar keeps the width of the page steady when cards come and go and the height
    // crosses what fits.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::NoFocus); // the controls take the focus and are scrolled into view
    auto *outer = new QWidget;
    auto *centring = new QHBoxLayout(outer);
    centring->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    content->setMaximumWidth(columnWidth);
    // The content has the only stretch factor, so it takes the width first; once it reaches its
    // maximum, the two stretches share the rest and keep it centred.
    centring->addStretch();
    centring->addWidget(content, 1);
    centring->addStretch();
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(18, 18, 18, 18);
    m_column->setSpacing(14);
    setWidget(outer);
    connect(&m_subscription, &Subscription::changed, this, &SubscriptionSection::rebuild);
    // Shows what the subscription already knows, without waiting for a first change.
    rebuild();
}

void SubscriptionSection::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    // Asked afresh each time the tab shows; the plans are asked for whatever the account's answer.
    QPointer<SubscriptionSection> self(this);
    // The plans are requested from the refresh callback, so the two requests run one after the
    // other. The guard covers a tab closed before the answer arrives.
    m_subscription.refresh([self] {
        if (self)
            self->m_subscription.loadPlans();
    });
}

// An exact, case-sensitive match; each other status counts as not current, which turns the dot to
// the warning colour and, unless a payment failed, brings the plans back.
bool SubscriptionSection::isCurrent(const Account &account)
{
    return account.status == QLatin1String("active") || account.status == QLatin1String("trialing");
}

// The account's own address is used only if it passes the web address check, since it is handed to
// the browser on a click. An absent or refused one falls back to the general account page.
QUrl SubscriptionSection::manageAddress(const Account &account)
{
    if (account.manageUrl) {
        const QUrl address(*account.manageUrl, QUrl::StrictMode);
        if (Subscription::isWebAddress(address))
            return address;
    }
    return Subscription::accountURL();
}

void SubscriptionSection::rebuild()
{
    // Skips the work when nothing shown would differ, so a repeated signal does not replace the
    // widgets under the user or replay their reveal. The built flag is needed for the first run,
    // when empty state would equal the empty copies and leave the page blank.
    if (m_built && m_shownAccount == m_subscription.account() && m_shownPlans == m_subscription.plans()
        && m_shownPlansError == m_subscription.plansError())
        return;
    m_built = true;
    // Copied before any card is made, because plansCard reads the copies and the next call
    // compares against them.
    m_shownAccount = m_subscription.account();
    m_shownPlans = m_subscription.plans();
    m_shownPlansError = m_subscription.plansError();
    while (QLayoutItem *item = m_column->takeAt(0)) {
        // Deletion is deferred because a rebuild can start from a click on a button inside one of
        // these pieces, as removing the account does. The closing stretch has no widget; its item
        // is just deleted.
        if (QWidget *piece = item->widget())
            piece->deleteLater();
        delete item;
    }
    if (const std::optional<Account> &account = m_shownAccount) {
        m_column->addWidget(revealed(activeCard(*account), 1));
        // With a failed payment the account card asks for a new card instead, so offering plans
        // here would invite a second purchase. An absent flag counts as no failure.
        if (!isCurrent(*account) && !account->paymentFailed.value_or(false))
            m_column->addWidget(revealed(plansCard(), 2));
        m_column->addWidget(revealed(tiersCard(account->tiers), 2));
        m_column->addWidget(revealed(footer(*account), 3));
        // The notice stays through later rebuilds until another removal attempt resets the flag.
        if (m_signOutFailed)
            m_column->addWidget(text(Language::pick(QStringLiteral("Couldn't remove the sign-in from this computer — check that the settings folder can be written, then try again."),
                                                    QStringLiteral("Chưa gỡ được đăng nhập khỏi máy này — kiểm tra thư mục cài đặt có ghi được không rồi thử lại.")),
                                     Palette::warn, design::uiFont(11), true));
    } else {
        m_column->addWidget(revealed(pitchCard(), 1));
        m_column->addWidget(revealed(plansCard(), 2));
    }
    // Takes up the spare height so that the cards stay at the top. The loop above removes it again
    // on the next rebuild.
    m_column->addStretch();
}

QWidget *SubscriptionSection::pitchCard()
{
    const QString signInTitle = Language::pick(QStringLiteral("Sign in"), QStringLiteral("Đăng nhập"));
    auto *signIn = new design::PillButton(signInTitle, QString(), true);
    signIn->setAccessibleName(signInTitle);
    signIn->setObjectName(QStringLiteral("signIn"));
    // Only opens the browser. The section does not listen for the sign-in's outcome; the
    // invitation gives way to the account card when the subscription reports a change.
    connect(signIn, &QAbstractButton::clicked, this, [this] { m_signIn.start(); });
    auto *buttonRow = new QWidget;
    auto *buttonLayout = design::row(buttonRow, 0);
    buttonLayout->setContentsMargins(0, 6, 0, 0);
    buttonLayout->addWidget(signIn);
    buttonLayout->addStretch();

    auto *texts = column(6, {
        text(Language::pick(QStringLiteral("Use Tavrenix's AI — no key of your own needed."),
                            QStringLiteral("Dùng AI của Tavrenix, không cần key riêng.")),
             Palette::ink, design::uiFont(14, QFont::DemiBold), true),
        text(Language::pick(QStringLiteral("Sign in and you get trial credits. After that it's monthly; each use spends a few credits."),
                            QStringLiteral("Đăng nhập là có credit dùng thử. Sau đó trả theo tháng, mỗi lần dùng trừ một ít credit.")),
             Palette::muted, design::uiFont(12), true),
        text(Language::pick(QStringLiteral("Sign in with Google or GitHub in your browser. The app connects itself — nothing to copy."),
                            QStringLiteral("Đăng nhập bằng Google hoặc GitHub trong trình duyệt. Xong là app tự nối, không phải copy gì.")),
             Palette::faint, design::uiFont(11), true),
        buttonRow,
    });
    auto *frame = new PitchFrame;
    frame->setObjectName(QStringLiteral("pitchCard"));
    auto *layout = design::row(frame, 14);
    layout->setContentsMargins(18, 18, 18, 18);
    auto *mark = new design::LogoMark(36);
    layout->addWidget(mark, 0, Qt::AlignTop);
    layout->addWidget(texts, 1, Qt::AlignTop);
    // The reveal's effect and the glow's each need a widget of their own.
    auto *holder = new QWidget;
    auto *holderLayout = design::row(holder, 0);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(frame);
    return holder;
}

QWidget *SubscriptionSection::activeCard(const Account &account)
{
    auto *header = new QWidget;
    auto *headerRow = design::row(header, 10);
    headerRow->addWidget(new Avatar(account.avatarUrl, account.initial(), m_subscription.network()));
    auto *email = text(account.email, Palette::faint, design::uiFont(11, QFont::Normal, design::FontDesign::monospaced));
    email->setObjectName(QStringLiteral("email"));
    // The ignored width keeps a long address from setting the minimum width of the header and
    // pushing the plan name out.
    email->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Elided in the middle so that both the start of the address and its domain stay readable. It
    // is measured with the label's own font, hence after the label is made.
    email->setText(email->fontMetrics().elidedText(account.email, Qt::ElideMiddle, 360));
    // An account without a name shows its address on both lines.
    auto *names = column(1, {text(account.name.isEmpty() ? account.email : account.name, Palette::ink,
                                  design::uiFont(13, QFont::DemiBold)),
                             email});
    headerRow->addWidget(names, 1);
    headerRow->addSpacing(8);
    auto *plan = new QWidget;
    auto *planRow = design::row(plan, 5);
    auto *dot = new StatusDot(isCurrent(account));
    // The object name carries the status, so the two states can be told apart without reading the
    // colour.
    dot->setObjectName(isCurrent(account) ? QStringLiteral("currentDot") : QStringLiteral("notCurrentDot"));
    planRow->addWidget(dot, 0, Qt::AlignVCenter);
    planRow->addWidget(text(account.planName(), Palette::ink, design::uiFont(11, QFont::Medium)));
    headerRow->addWidget(plan, 0, Qt::AlignVCenter);

    QList<QWidget *> pieces{header,
                            text(L::creditsLeft(int(account.remaining), int(account.monthlyCredits)), Palette::ink, design::uiFont(12))};
    // The section remembers the growth across rebuilds: the first bar shown animates, and the ones
    // made after it start full, so a refreshed balance does not replay the animation.
    auto *bar = new CreditsBar(account.remaining, account.monthlyCredits, m_creditsShown);
    connect(bar, &CreditsBar::grown, this, [this] { m_creditsShown = true; });
    pieces << bar;
    // Without a period end there is no date line. A plan set to cancel shows the same date as its
    // end, in the warning colour, instead of as a renewal.
    if (account.periodEnd) {
        const QString date = abbreviatedDate(*account.periodEnd);
        pieces << text(account.cancelAtPeriodEnd ? L::endsOn(date) : L::renewsOn(date),
                       account.cancelAtPeriodEnd ? Palette::warn : Palette::faint, design::uiFont(11));
    }
    if (account.paymentFailed.value_or(false)) {
        pieces << text(Language::pick(QStringLiteral("We couldn't charge your renewal, so your plan is paused. Update your card to resume — no need to buy a new plan."),
                                      QStringLiteral("Chưa thu được tiền gia hạn nên gói đang tạm dừng. Cập nhật thẻ là chạy lại, không cần mua gói mới.")),
                       Palette::warn, design::uiFont(11), true);
        const QString title = Language::pick(QStringLiteral("Update card"), QStringLiteral("Cập nhật thẻ"));
        auto *update = new design::GhostButton(title);
        update->setAccessibleName(title);
        // Worked out now and captured by value, because the account passed in is the section's
        // copy, which a later rebuild overwrites.
        const QUrl address = manageAddress(account);
        connect(update, &QAbstractButton::clicked, this, [this, address] { openUrl(address); });
        pieces << design::leadingRow({update}, 0);
    }
    auto *result = card(12, pieces);
    result->setObjectName(QStringLiteral("accountCard"));
    return result;
}

// Purely informative: the rows have no controls. With an empty list the heading and the closing
// note still show.
QWidget *SubscriptionSection::tiersCard(const QList<Tier> &tiers)
{
    QList<QWidget *> pieces{new design::Eyebrow(Language::pick(QStringLiteral("Tier"), QStringLiteral("Mức")))};
    for (const Tier &tier : tiers) {
        auto *line = new QWidget;
        auto *layout = design::row(line, 10);
        auto *name = text(tier.name, Palette::ink, design::uiFont(12, QFont::Medium));
        // Each row has a layout of its own, so a fixed name width is what lines the descriptions
        // up from row to row. The plan rows use the same 90.
        name->setFixedWidth(90);
        layout->addWidget(name, 0, Qt::AlignBaseline);
        layout->addWidget(text(tier.description, Palette::muted, design::uiFont(11)), 0, Qt::AlignBaseline);
        // Pushes the cost to the right edge, with the spacing after it as the least gap from the
        // description.
        layout->addStretch(1);
        layout->addSpacing(8);
        layout->addWidget(text(L::creditCost(int(tier.creditCost)), Palette::faint,
                               design::uiFont(11, QFont::Normal, design::FontDesign::monospaced)),
                          0, Qt::AlignBaseline);
        pieces << line;
    }
    pieces << text(Language::pick(QStringLiteral("Any tier runs any preset; an individual preset can override it in its Model field."),
                                  QStringLiteral("Mức nào cũng chạy được mọi lệnh; lệnh riêng lẻ đè được mức này ở ô Model.")),
                   Palette::faint, design::uiFont(11), true);
    auto *result = card(10, pieces);
    result->setObjectName(QStringLiteral("tiersCard"));
    return result;
}

// Used both for the invitation and under an account that is not current. A list already loaded is
// shown even if a later request failed, since the error appears only when there are no plans.
QWidget *SubscriptionSection::plansCard()
{
    QList<QWidget *> pieces{new design::Eyebrow(Language::pick(QStringLiteral("Plan"), QStringLiteral("Gói")))};
    // "Checking…" only while the list is being asked for: a failed request says why instead.
    if (m_shownPlans.isEmpty() && m_shownPlansError) {
        // A copy is changed, not the shown error itself: a capitalised original would no longer
        // equal the subscription's text, and each later signal would rebuild the page.
        QString reason = *m_shownPlansError;
        if (!reason.isEmpty())
            reason[0] = reason[0].toUpper();
        pieces << text(reason, Palette::warn, design::uiFont(11), true);
    } else if (m_shownPlans.isEmpty()) {
        pieces << text(Language::pick(QStringLiteral("Checking…"), QStringLiteral("Đang kiểm tra…")), Palette::faint,
                       design::uiFont(11));
    }
    const QString buy = Language::pick(QStringLiteral("Get a plan"), QStringLiteral("Mua gói"));
    // The const view keeps the loop from detaching the list and copying its plans.
    for (const Plan &plan : std::as_const(m_shownPlans)) {
        auto *line = new QWidget;
        auto *layout = design::row(line, 10);
        auto *name = text(plan.name, Palette::ink, design::uiFont(12, QFont::Medium));
        name->setFixedWidth(90);
        layout->addWidget(name, 0, Qt::AlignBaseline);
        layout->addWidget(text(QString::number(plan.monthlyCredits) + QLatin1Char(' ')
                                   + Language::pick(QStringLiteral("credits / month"), QStringLiteral("credit / tháng")),
                               Palette::muted, design::uiFont(11)),
                          0, Qt::AlignBaseline);
        layout->addStretch(1);
        layout->addSpacing(8);
        // Prices come in cents: 1250 shows as "$12.50" and 900 as "$9.00".
        layout->addWidget(text(QString::asprintf("$%.2f", double(plan.priceCents) / 100.0), Palette::ink,
                               design::uiFont(11, QFont::Medium, design::FontDesign::monospaced)),
                          0, Qt::AlignBaseline);
        auto *get = miniButton(buy, QStringLiteral("creditcard"));
        // The buttons all carry the same title, so the plan name is what tells them apart for a
        // screen reader.
        get->setAccessibleDescription(plan.name);
        // Each button captures its own address, so it does not depend on the plan list after the
        // loop.
        const QUrl address = Subscription::buyURL(plan.code);
        connect(get, &QAbstractButton::clicked, this, [this, address] { openUrl(address); });
        layout->addWidget(get, 0, Qt::AlignVCenter);
        pieces << line;
    }
    auto *result = card(10, pieces);
    result->setObjectName(QStringLiteral("plansCard"));
    return result;
}

QWidget *SubscriptionSection::footer(const Account &account)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("footer"));
    auto *layout = design::row(bar, 8);
    auto *manage = miniButton(Language::pick(QStringLiteral("Manage plan"), QStringLiteral("Quản lý gói")),
                              QStringLiteral("arrow.up.forward.square"));
    // The same address as behind the card update button, so both lead to one place.
    const QUrl address = manageAddress(account);
    connect(manage, &QAbstractButton::clicked, this, [this, address] { openUrl(address); });
    auto *remove = miniButton(Language::pick(QStringLiteral("Remove from this computer"), QStringLiteral("Gỡ khỏi máy này")),
                              QStringLiteral("minus.circle"));
    // Acts at once, without a question first.
    connect(remove, &QAbstractButton::clicked, this, &SubscriptionSection::removeFromThisComputer);
    layout->addWidget(manage, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    layout->addWidget(remove, 0, Qt::AlignVCenter);
    return bar;
}

void SubscriptionSection::removeFromThisComputer()
{
    // A token that stays on disk keeps the account signed in: say so, and keep the managed row with it.
    m_signOutFailed = !m_subscription.signOut();
    if (m_signOutFailed) {
        // A failed sign-out leaves the account and plans as they were, so rebuild would return
        // early and the notice would not appear; clearing the flag forces it through.
        m_built = false;
        rebuild();
        return;
    }
    // Undoes the provider row that the sign-in adds. It comes after the sign-out, so the row is
    // not taken away while the account is still signed in.
    m_store.saveChange([](SettingsStore &store) { store.removeSubscriptionProvider(); });
}

// Gives null when the subscription or the sign-in is not provided, so the caller has to check
// before adding the tab. The section is made without a parent, which leaves its ownership to the
// caller.
QWidget *buildPlanTab(SettingsStore &store, SettingsNav &nav)
{
    if (!nav.subscription || !nav.signIn)
        return nullptr;
    return new SubscriptionSection(store, *nav.subscription, *nav.signIn);
}

} // namespace settings
