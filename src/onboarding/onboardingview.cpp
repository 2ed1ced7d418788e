#include "onboardingview.h"

#include "connectpage.h"
#include "design/buttons.h"
#include "design/containers.h"
#include "design/drawing.h"
#include "design/keyboardfocus.h"
#include "design/motion.h"
#include "design/palette.h"
#include "glow.h"
#include "hero.h"
#include "model/language.h"
#include "onboardingpieces.h"
#include "onboardingstate.h"
#include "permissionpage.h"
#include "platform/systempermissions.h"
#include "providers/subscription.h"
#include "rolepage.h"
#include "trypage.h"
#include "burst.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace onboarding {

namespace {

constexpr design::Spring pageSpring{0.6, 0.85};
constexpr design::Spring buttonSpring{0.4, 1};
constexpr QMargins pagePadding{44, 30, 44, 20};
constexpr qreal slideDistance = 56;
constexpr int railWidth = 380;
constexpr int railClearance = 12;

QStringList stepTitles()
{
    return {Language::pick(QStringLiteral("Start"), QStringLiteral("Bắt đầu")),
            Language::pick(QStringLiteral("Permission"), QStringLiteral("Quyền")),
            Language::pick(QStringLiteral("Source"), QStringLiteral("Nguồn")),
            Language::pick(QStringLiteral("Your work"), QStringLiteral("Công việc")),
            Language::pick(QStringLiteral("Try it"), QStringLiteral("Thử"))};
}

/// The footer's ground: a translucent surface with a rule along its top, the step rail centred over the row,
/// moved left of the buttons on the right when they would meet.
class Footer : public QWidget {
public:
    explicit Footer(QWidget *parent) : QWidget(parent) {}
    StepRail *rail = nullptr;
    QWidget *leftButton = nullptr;
    QList<QWidget *> rightButtons;

    void watch()
    {
        for (QWidget *button : rightButtons)
            button->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), design::Palette::raised.in(this, 0.85));
        painter.fillRect(QRect(0, 0, width(), 1), design::Palette::line.in(this));
    }
    void resizeEvent(QResizeEvent *) override { placeRail(); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show
            || event->type() == QEvent::Hide)
            placeRail();
        return QWidget::eventFilter(watched, event);
    }

private:
    void placeRail()
    {
        if (!rail)
            return;
        int right = width();
        for (const QWidget *button : rightButtons)
            if (button->isVisibleTo(this))
                right = std::min(right, button->x() - railClearance);
        const int left = leftButton ? leftButton->geometry().right() + railClearance : 0;
        int x = (width() - railWidth) / 2;
        x = std::max(left, std::min(x, right - railWidth));
        const int height = rail->sizeHint().height();
        rail->setGeometry(x, (this->height() - height) / 2, std::min(railWidth, right - x), height);
    }
};

} // namespace

OnboardingView::OnboardingView(SettingsStore &store, platform::SystemPermissions &permissions, Actions actions,
                               TemplateChoice &choice, const GatewayServices &gateway, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_permissions(permissions)
    , m_actions(std::move(actions))
    , m_screenRecording(input::Permission::Kind::screenRecording, permissions)
    , m_trusted(permissions.accessibilityGranted())
    , m_canRecord(permissions.screenRecordingGranted())
    , m_gateway(gateway)
    , m_choice(choice)
{
    // No settings pane to open on this desktop: the instructions show on the page itself.
    const auto showOnPage = [this](const QString &text) {
        if (m_permissionPage)
            m_permissionPage->showInstructions(text);
    };
    m_screenRecording.showInstructions = showOnPage;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_pageArea = new QWidget(this);
    column->addWidget(m_pageArea, 1);
    // Under the page, lined up with its content.
    auto *failureRow = new QWidget(this);
    auto *failureLayout = new QHBoxLayout(failureRow);
    failureLayout->setContentsMargins(pagePadding.left(), 0, pagePadding.right(), pagePadding.bottom());
    m_failure = new design::Notice(design::Notice::Kind::warn, QString(), failureRow);
    failureLayout->addWidget(m_failure);
    failureRow->hide();
    column->addWidget(failureRow);
    column->addWidget(buildFooter());

    m_poll.setInterval(1000);
    connect(&m_poll, &QTimer::timeout, this, &OnboardingView::pollPermissions);
    // The glow lies under the pages and drifts with them.
    m_glow = new Glow(OnboardingState::shared().page(), this);
    m_glow->lower();
    connect(&OnboardingState::shared(), &OnboardingState::pageChanged, this, [this](int page) { showPage(page, true); });
    // The confetti flies over every page when the shortcut first works on the try-it page.
    m_burst = new Burst(false, QPointF(0.5, 0.38), nullptr, this);
    showPage(OnboardingState::shared().page(), false);
}

QWidget *OnboardingView::buildFooter()
{
    auto *footer = new Footer(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 13, 20, 13);
    row->setSpacing(12);
    m_later = new design::TextButton(Language::pick(QStringLiteral("Later"), QStringLiteral("Để sau")), footer);
    m_back = new design::TextButton(Language::pick(QStringLiteral("Back"), QStringLiteral("Quay lại")), footer);
    m_next = new design::PillButton(Language::pick(QStringLiteral("Next"), QStringLiteral("Tiếp")), QString(), true, footer);
    m_done = new design::PillButton(Language::pick(QStringLiteral("Done"), QStringLiteral("Xong")), QString(), false, footer);
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(m_later), static_cast<QAbstractButton *>(m_back),
                                    static_cast<QAbstractButton *>(m_next), static_cast<QAbstractButton *>(m_done)})
        button->setAccessibleName(button->text());
    row->addWidget(m_later);
    row->addStretch();
    row->addWidget(m_back);
    row->addWidget(m_next);
    row->addWidget(m_done);
    m_rail = new StepRail(stepTitles(), OnboardingState::shared().page(), footer);
    footer->rail = m_rail;
    footer->leftButton = m_later;
    footer->rightButtons = {m_back, m_next, m_done};
    footer->watch();
    m_rail->lower();

    connect(m_later, &QAbstractButton::clicked, this, [this] { m_actions.onSnooze(); });
    connect(m_back, &QAbstractButton::clicked, this, [this] { goTo(OnboardingState::shared().page() - 1); });
    connect(m_next, &QAbstractButton::clicked, this, &OnboardingView::pressNext);
    connect(m_done, &QAbstractButton::clicked, this, &OnboardingView::pressNext);
    return footer;
}

void OnboardingView::goTo(int target)
{
    m_forward = OnboardingState::shared().page() < target;
    // A hop through the event loop, so that the slide already sees the new direction.
    QTimer::singleShot(0, this, [target] { OnboardingState::shared().setPage(target); });
}

void OnboardingView::setTrayAvailable(bool available)
{
    m_trayAvailable = available;
    if (auto *tryPage = qobject_cast<TryPage *>(m_page))
        tryPage->setTrayAvailable(available);
}

void OnboardingView::pressNext()
{
    const int page = OnboardingState::shared().page();
    if (page == OnboardingState::lastPage) {
        m_actions.onFinish();
        return;
    }
    if (page == OnboardingState::source) {
        ConnectPage::applyProviders(m_store);
        // Next confirms the template: the keys of rows switched away from go now.
        if (m_gateway.secrets)
            m_choice.confirm(m_store, *m_gateway.secrets);
    }
    if (page == OnboardingState::role)
        RolePage::applyProfession(m_store);
    goTo(page + 1);
}

void OnboardingView::showFailure(const QString &reason)
{
    m_failure->setText(reason);
    m_failure->parentWidget()->show();
}

QString OnboardingView::failureText() const
{
    return m_failure->parentWidget()->isVisibleTo(this) ? m_failure->findChild<QLabel *>()->text() : QString();
}

void OnboardingView::pollPermissions()
{
    const bool trusted = m_permissions.accessibilityGranted();
    const bool canRecord = m_permissions.screenRecordingGranted();
    if ((trusted && !m_trusted) || (canRecord && !m_canRecord))
        m_actions.onGranted();
    if (trusted == m_trusted && canRecord == m_canRecord)
        return;
    m_trusted = trusted;
    m_canRecord = canRecord;
    if (m_permissionPage)
        m_permissionPage->setGranted(trusted, canRecord);
    if (auto *tryPage = qobject_cast<TryPage *>(m_page))
        tryPage->setTrusted(trusted);
    updateFooter();
}

void OnboardingView::turnOnText()
{
    // Setting the bus switch answers at once: there is nothing to wait for.
    const QPointer<QWidget> acting = QApplication::focusWidget();
    m_permissions.promptAccessibility();
    if (m_permissionPage)
        m_permissionPage->showTurnedOn(m_permissions.assistiveTextEnabled());
    // The button that acted goes once the switch is on; the focus moves on to the way forward, never to Later.
    if (acting && !acting->isVisible())
        (m_next->isEnabled() ? static_cast<QWidget *>(m_next) : m_back)->setFocus(Qt::TabFocusReason);
}

QWidget *OnboardingView::makePage(int page)
{
    switch (page) {
    case OnboardingState::permission: {
        auto *permissionPage = new PermissionPage(
            {m_trusted, m_canRecord, m_permissions.x11Session(), m_permissions.assistiveTextEnabled()}, m_pageArea);
        connect(permissionPage, &PermissionPage::turnOnText, this, &OnboardingView::turnOnText);
        connect(permissionPage, &PermissionPage::allowScreenRecording, this, [this] { m_screenRecording.request(); });
        m_permissionPage = permissionPage;
        return permissionPage;
    }
    case OnboardingState::source:
        if (m_gateway.secrets && m_gateway.subscription && m_gateway.signIn)
            return new ConnectPage(m_store, m_gateway, m_choice, m_pageArea);
        return titledPage(Language::pick(QStringLiteral("Connect an AI"), QStringLiteral("Kết nối AI")));
    case OnboardingState::role:
        return new RolePage(m_store, m_pageArea);
    case OnboardingState::tryIt: {
        auto *tryPage = new TryPage(m_store, m_gateway.secrets, m_trusted, [this](int target) { goTo(target); },
                                    m_pageArea);
        tryPage->setTrayAvailable(m_trayAvailable);
        m_burst->setFire(false);
        connect(tryPage, &TryPage::provedChanged, m_burst, &Burst::setFire);
        // A sign-in that finishes while the page shows stores the gateway's token.
        if (m_gateway.subscription)
            connect(m_gateway.subscription, &Subscription::changed, tryPage, &TryPage::refresh);
        return tryPage;
    }
    default:
        return new Hero(nullptr, m_pageArea);
    }
}

QWidget *OnboardingView::titledPage(const QString &title)
{
    auto *page = new QWidget(m_pageArea);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new Heading(title, QString(), page));
    column->addStretch();
    return page;
}

void OnboardingView::placePage(QWidget *page) const
{
    // The padding lies inside the page, so that the shadows its cards cast are not cut at its edges.
    page->setContentsMargins(pagePadding);
    page->setGeometry(m_pageArea->rect());
}

void OnboardingView::showPage(int page, bool animated)
{
    QWidget *previous = m_page;
    m_failure->parentWidget()->hide();
    m_glow->setPage(page);
    m_page = makePage(page);
    placePage(m_page);
    m_page->show();
    if (previous) {
        if (animated) {
            // Forwards the new page comes in from the right and the old one leaves to the left; backwards the
            // reverse. Reduce motion cross-fades in place.
            const bool still = design::Motion::reduceMotion();
            const qreal shift = still ? 0 : (m_forward ? slideDistance : -slideDistance);
            design::Pose in;
            in.opacity = 0;
            in.blur = still ? 0.0 : 12.0;
            in.offset = QPointF(shift, 0);
            design::Pose out = in;
            out.offset = QPointF(-shift, 0);
            auto *incoming = design::WidgetMotion::of(m_page);
            incoming->setHiddenPose(in);
            incoming->jumpTo(0);
            incoming->animateTo(1, pageSpring);
            auto *outgoing = design::WidgetMotion::of(previous);
            outgoing->setHiddenPose(out);
            outgoing->animateTo(0, pageSpring, 0, [previous] { previous->deleteLater(); });
        } else {
            delete previous;
        }
    }
    updateFooter();
    focusDefaultButton();
}

// A new page starts with the focus on the default button, which Return presses, unless the page took it for a
// control of its own or it is on a visible footer button. Return from a control of the page that does not take
// it still reaches this view.
void OnboardingView::focusDefaultButton()
{
    const QWidget *focus = window()->focusWidget();
    if (focus && m_page->isAncestorOf(focus))
        return;
    for (QWidget *button : {static_cast<QWidget *>(m_later), static_cast<QWidget *>(m_back),
                            static_cast<QWidget *>(m_next), static_cast<QWidget *>(m_done)}) {
        if (focus == button && button->isVisibleTo(this))
            return;
    }
    for (design::PillButton *button : {m_next, m_done}) {
        if (button->isVisibleTo(this) && button->isEnabled()) {
            button->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // Next waits for the page (the permission not yet given): the page's first control.
    for (QWidget *next = m_page->nextInFocusChain(); next != m_page; next = next->nextInFocusChain()) {
        if (m_page->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(m_page)
            && next->isEnabled()) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    m_later->setFocus(Qt::OtherFocusReason);
}

void OnboardingView::updateFooter()
{
    const int page = OnboardingState::shared().page();
    const bool backShown = page >= OnboardingState::permission;
    if (backShown != m_back->isVisibleTo(this) || !isVisible()) {
        if (backShown && isVisible())
            design::BlurFade::show(m_back, buttonSpring);
        else if (isVisible())
            design::BlurFade::hide(m_back, buttonSpring);
        else
            m_back->setVisible(backShown);
    }
    m_next->setVisible(page != OnboardingState::lastPage);
    m_done->setVisible(page == OnboardingState::lastPage);
    const bool blocked = page == OnboardingState::permission && !m_trusted;
    m_next->setEnabled(!blocked);
    m_next->setToolTip(blocked ? Language::pick(QStringLiteral("The shortcuts need X11 input to continue."),
                                                QStringLiteral("Phím tắt cần nhập liệu X11 mới đi tiếp được."))
                               : QString());
    if (m_rail->current() != page)
        m_rail->setCurrent(page);
}

void OnboardingView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), design::Palette::surface.in(this));
}

void OnboardingView::keyPressEvent(QKeyEvent *event)
{
    // Return presses the default button while it can be pressed.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (design::PillButton *button : {m_next, m_done}) {
            if (button->isVisibleTo(this) && button->isEnabled()) {
                button->click();
                return;
            }
        }
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OnboardingView::focusNextPrevChild(bool next)
{
    // A page built later joins the Tab order behind the footer.
    design::keepLastInTabOrder({m_later, m_back, m_next, m_done});
    return QWidget::focusNextPrevChild(next);
}

void OnboardingView::focusInEvent(QFocusEvent *event)
{
    // The view is no stop of its own: the focus given to it goes on to the page's default button.
    QWidget::focusInEvent(event);
    focusDefaultButton();
}

void OnboardingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_poll.start();
    updateFooter();
}

void OnboardingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_poll.stop();
}

void OnboardingView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_glow->setGeometry(rect());
    m_burst->setGeometry(rect());
    for (QWidget *page : m_pageArea->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        placePage(page);
}

} // namespace onboarding
