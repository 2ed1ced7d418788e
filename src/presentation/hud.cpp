#include "presentation/hud.h"

#include "presentation/hudview.h"
#include "presentation/screenundercursor.h"

#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace presentation {

HUD &HUD::shared()
{
    // Deliberately never destroyed: its window must not outlive the application object at exit.
    static HUD *instance = new HUD;
    return *instance;
}

HUD::~HUD()
{
    delete m_panel;
}

QWidget *HUD::ensurePanel()
{
    if (m_panel)
        return m_panel;
    m_panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                       | Qt::WindowDoesNotAcceptFocus);
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    m_panel->setWindowTitle(QStringLiteral("Tavrenix"));
    m_view = new HUDView(m_state);
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // The panel takes its size at show only; a streamed text must not resize it.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(m_view);
    connect(m_view, &HUDView::tapped, this, &HUD::tapped);

    m_hideWork.setSingleShot(true);
    connect(&m_hideWork, &QTimer::timeout, this, &HUD::hide);
    m_outWork.setSingleShot(true);
    m_outWork.setInterval(fadeOut);
    connect(&m_outWork, &QTimer::timeout, m_panel, &QWidget::hide);
    m_panel->winId();
    m_panel->windowHandle()->installEventFilter(this);
    return m_panel;
}

void HUD::show(const HUDModel &model, std::optional<std::chrono::milliseconds> autoHideAfter)
{
    QWidget *panel = ensurePanel();
    m_outWork.stop();
    const bool fresh = !panel->isVisible();
    if (fresh)
        m_screen = screenUnderCursor();
    m_state.setModel(model);
    m_passThrough = !model.action.has_value();
    // A window manager that frames the panel copies its input shape to the frame only when the shape changes
    // after it took the window in: a fresh appearance starts taking clicks and lets them through once exposed.
    if (fresh)
        panel->windowHandle()->setFlag(Qt::WindowTransparentForInput, false);
    else
        applyPassThrough();
    panel->resize(m_view->sizeHint());
    position(panel);
    panel->show();
    panel->raise();
    m_state.setShown(true);
    m_hideWork.stop();
    if (autoHideAfter)
        m_hideWork.start(*autoHideAfter);
}

bool HUD::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && m_panel && watched == m_panel->windowHandle()
        && m_panel->windowHandle()->isExposed())
        applyPassThrough();
    return false;
}

void HUD::applyPassThrough()
{
    m_panel->windowHandle()->setFlag(Qt::WindowTransparentForInput, m_passThrough);
}

void HUD::hide()
{
    m_hideWork.stop();
    if (!m_panel || !m_panel->isVisible() || m_outWork.isActive())
        return;
    m_state.setShown(false);
    m_outWork.start();
}

void HUD::position(QWidget *panel)
{
    QScreen *screen = m_screen ? m_screen.data() : screenUnderCursor();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    panel->move(area.x() + area.width() - panel->width() - screenInset, area.y() + screenInset);
}

void HUD::tapped()
{
    // Copied first: hiding or the action itself may show another model.
    const std::optional<HUDModel::Action> action = m_state.model().action;
    if (!action)
        return;
    hide();
    if (action->run)
        action->run();
}

} // namespace presentation
