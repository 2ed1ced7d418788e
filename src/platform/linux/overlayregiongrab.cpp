#include "platform/linux/overlayregiongrab.h"

#include "platform/log.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <future>
#include <memory>

namespace platform {

namespace {

using Outcome = RegionGrab::Outcome;
using Finish = std::function<void(Outcome)>;

// A press and release closer than this is a click, not a selection.
constexpr int minimumDragPixels = 3;
// The keyboard can be grabbed only once the window is mapped, and another client may hold it a little
// longer (the shortcut's own key grab lasts until the key is released).
constexpr int keyboardGrabRetryMs = 20;
constexpr int keyboardGrabAttempts = 150;

/// One screen's frozen screenshot, on which the user drags the rectangle.
class RegionOverlay final : public QWidget {
public:
    RegionOverlay(QScreen *screen, QPixmap screenshot, Finish finish)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::X11BypassWindowManagerHint)
        , m_screenshot(std::move(screenshot))
        , m_finish(std::move(finish))
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Tavrenix OCR"));
        setCursor(Qt::CrossCursor);
        setGeometry(screen->geometry());
    }

    /// Shows the overlay and takes the keyboard so that Escape reaches it whatever had the focus.
    void showAndTakeKeyboard()
    {
        show();
        raise();
        activateWindow();
        auto *retry = new QTimer(this);
        retry->setInterval(keyboardGrabRetryMs);
        connect(retry, &QTimer::timeout, this, [this, retry, attempts = 0]() mutable {
            if (windowHandle() && windowHandle()->setKeyboardGrabEnabled(true)) {
                retry->deleteLater();
            } else if (++attempts == keyboardGrabAttempts) {
                // Escape cannot reach the overlay now: a click without a drag is the way out.
                log(QStringLiteral("OCR: không giữ được bàn phím cho vùng chọn"));
                m_withoutKeyboard = true;
                retry->deleteLater();
            }
        });
        retry->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawPixmap(rect(), m_screenshot);
        // Dim everything but the selection, so the user sees what will be read.
        const QRect selection = selectionRect();
        QRegion dimmed(rect());
        dimmed -= selection;
        painter.setClipRegion(dimmed);
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
        painter.setClipping(false);
        if (!selection.isEmpty()) {
            painter.setPen(QPen(QColor(0, 120, 215), 1));
            painter.drawRect(selection.adjusted(0, 0, -1, -1));
        }
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // A right click always cancels.
        if (event->button() == Qt::RightButton) {
            m_finish({Outcome::cancelled, {}});
            return;
        }
        if (event->button() != Qt::LeftButton)
            return;
        m_dragging = true;
        m_start = m_end = event->position().toPoint();
        update();
    }

    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_dragging)
            return;
        m_end = event->position().toPoint();
        update();
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton || !m_dragging)
            return;
        m_dragging = false;
        m_end = event->position().toPoint();
        const QRect selection = selectionRect();
        if (selection.width() < minimumDragPixels || selection.height() < minimumDragPixels) {
            if (m_withoutKeyboard) {
                m_finish({Outcome::cancelled, {}});
                return;
            }
            m_start = m_end;
            update();
            return;
        }
        m_finish({Outcome::captured, crop(selection)});
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape)
            m_finish({Outcome::cancelled, {}});
    }

    // Closed by anyone else (the session's own close comes after its outcome): the waiting thread is told.
    void closeEvent(QCloseEvent *event) override
    {
        m_finish({Outcome::cancelled, {}});
        QWidget::closeEvent(event);
    }

private:
    QRect selectionRect() const { return QRect(m_start, m_end).normalized().intersected(rect()); }

    QImage crop(const QRect &selection) const
    {
        const qreal ratio = m_screenshot.devicePixelRatio();
        const QRect pixels(QRectF(QPointF(selection.topLeft()) * ratio, QSizeF(selection.size()) * ratio).toRect());
        return m_screenshot.copy(pixels).toImage();
    }

    QPixmap m_screenshot;
    Finish m_finish;
    bool m_dragging = false;
    bool m_withoutKeyboard = false;
    QPoint m_start;
    QPoint m_end;
};

/// The overlays of one grab, living on the GUI thread; hands the outcome to the waiting thread once.
class GrabSession final : public QObject {
public:
    explicit GrabSession(std::shared_ptr<std::promise<Outcome>> promise) : m_promise(std::move(promise))
    {
        // Quitting must not leave the pipeline waiting for a selection nobody can make.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { finish({Outcome::cancelled, {}}); });
    }

    void begin()
    {
        // The keyboard goes to the pointer's screen, where the user is about to drag.
        QScreen *pointerScreen = QGuiApplication::screenAt(QCursor::pos());
        RegionOverlay *keyboardOwner = nullptr;
        const auto screens = QGuiApplication::screens();
        for (QScreen *screen : screens) {
            QPixmap screenshot = screen->grabWindow(0);
            if (screenshot.isNull()) {
                finish({Outcome::screenUnreadable, {}});
                return;
            }
            auto *overlay = new RegionOverlay(screen, std::move(screenshot),
                                              [this](Outcome outcome) { finish(std::move(outcome)); });
            m_overlays.append(overlay);
            if (!keyboardOwner || screen == pointerScreen)
                keyboardOwner = overlay;
        }
        if (!keyboardOwner) {
            finish({Outcome::noScreen, {}});
            return;
        }
        for (const QPointer<RegionOverlay> &overlay : std::as_const(m_overlays)) {
            if (overlay != keyboardOwner)
                overlay->show();
        }
        keyboardOwner->showAndTakeKeyboard();
    }

private:
    void finish(Outcome outcome)
    {
        if (m_finished)
            return;
        m_finished = true;
        for (const QPointer<RegionOverlay> &overlay : std::as_const(m_overlays)) {
            if (overlay)
                overlay->close();
        }
        m_promise->set_value(std::move(outcome));
        deleteLater();
    }

    std::shared_ptr<std::promise<Outcome>> m_promise;
    QList<QPointer<RegionOverlay>> m_overlays;
    bool m_finished = false;
};

} // namespace

RegionGrab::Outcome OverlayRegionGrab::grabRegion()
{
    Q_ASSERT(QThread::currentThread() != qApp->thread());
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> result = promise->get_future();
    QMetaObject::invokeMethod(qApp, [promise] { (new GrabSession(promise))->begin(); }, Qt::QueuedConnection);
    try {
        return result.get();
    } catch (const std::future_error &) {
        // The application went away before the selection could be shown.
        return {Outcome::cancelled, {}};
    }
}

} // namespace platform
