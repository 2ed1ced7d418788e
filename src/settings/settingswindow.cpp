#include "settingswindow.h"

#include "design/appearancecontroller.h"
#include "input/triggerrecorder.h"
#include "model/language.h"
#include "providers/secrets.h"
#include "settingsview.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

namespace settings {

/// The top-level window: a close from the title bar or the keyboard goes through the save question.
class SettingsWindow::Frame : public QWidget {
public:
    explicit Frame(SettingsWindow &owner) : m_owner(owner) {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        m_owner.commitTypedValue();
        if (m_owner.m_store.isDirty()) {
            event->ignore();
            m_owner.requestClose();
            return;
        }
        event->accept();
        stopRecording();
        m_owner.release();
    }

    /// Every key nothing inside took ends here, as does one pressed with nothing focused.
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return is the footer's Save, when there is something to save. A single-line field passes Return on
        // after acting on it (committing its value, storing a key), so with one focused it is never a save.
        const bool returnKey = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (!returnKey || qobject_cast<QLineEdit *>(focusWidget())) {
            QWidget::keyPressEvent(event);
            return;
        }
        if (m_owner.m_view && m_owner.m_store.isDirty())
            m_owner.m_view->save();
    }

public:
    static void stopRecording()
    {
        auto &recorder = input::TriggerRecorder::shared();
        if (recorder.isRecording())
            recorder.stop();
    }

private:
    SettingsWindow &m_owner;
};

SettingsWindow::SettingsWindow(const PresetStore &inUse, design::AppearanceController &appearance, QObject *parent)
    : QObject(parent), m_store(inUse), m_appearance(appearance)
{
    m_store.setOnKeyUnused([this](const QString &account) {
        if (m_nav.secrets)
            m_nav.secrets->setKey(QString(), account);
    });
}

SettingsWindow::~SettingsWindow()
{
    // A field commits on focus-out and the tabs rebuild on a commit: let that happen while the window is
    // whole, not half way through its destruction.
    if (QWidget *focused = m_window ? m_window->focusWidget() : nullptr)
        focused->clearFocus();
    delete m_closing;
}

QWidget *SettingsWindow::window() const
{
    return m_window.get();
}

void SettingsWindow::show(std::optional<int> tab)
{
    if (!m_store.isDirty())
        m_store.reload();
    if (tab)
        m_nav.setSection(*tab);
    if (!m_window)
        create();
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void SettingsWindow::create()
{
    m_window = std::make_unique<Frame>(*this);
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *column = new QVBoxLayout(m_window.get());
    column->setContentsMargins(0, 0, 0, 0);
    m_view = new SettingsView(m_store, m_nav,
                              {[this] { requestClose(); },
                               [this](Appearance::Value value) { m_appearance.setCurrent(value); }, services},
                              m_window.get());
    column->addWidget(m_view);
    connect(m_view, &SettingsView::languageChanged, this, &SettingsWindow::retitle);
    retitle();
    // The view's minimum (920 × 640) is the window's starting size.
    m_window->resize(m_view->minimumSize());
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), m_window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    auto *closeKey = new QShortcut(QKeySequence::Close, m_window.get());
    connect(closeKey, &QShortcut::activated, m_window.get(), &QWidget::close);
    auto *quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), m_window.get());
    connect(quitKey, &QShortcut::activated, this, [this] {
        if (onQuit)
            onQuit();
    });
    connect(&m_store, &SettingsStore::changed, m_window.get(),
            [this, frame = m_window.get()] { frame->setWindowModified(m_store.isDirty()); });
    m_window->setWindowModified(m_store.isDirty());
}

void SettingsWindow::retitle()
{
    m_window->setWindowTitle(Language::pick(QStringLiteral("Tavrenix — Settings[*]"), QStringLiteral("Tavrenix — Cài đặt[*]")));
}

QMessageBox *SettingsWindow::saveAlert(QWidget *parent) const
{
    auto *alert = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tavrenix"),
                                  Language::pick(QStringLiteral("Save changes before closing?"),
                                                 QStringLiteral("Lưu thay đổi trước khi đóng?")),
                                  QMessageBox::NoButton, parent);
    alert->setInformativeText(Language::pick(
        QStringLiteral("There are unsaved changes. Closing without saving leaves the running configuration as it was."),
        QStringLiteral("Có thay đổi chưa lưu. Đóng mà không lưu thì cấu hình đang chạy vẫn giữ như cũ.")));
    QPushButton *saveButton =
        alert->addButton(Language::pick(QStringLiteral("Save"), QStringLiteral("Lưu")), QMessageBox::AcceptRole);
    alert->addButton(Language::pick(QStringLiteral("Don't save"), QStringLiteral("Không lưu")), QMessageBox::DestructiveRole);
    QPushButton *cancelButton =
        alert->addButton(Language::pick(QStringLiteral("Cancel"), QStringLiteral("Huỷ")), QMessageBox::RejectRole);
    alert->setDefaultButton(saveButton);
    alert->setEscapeButton(cancelButton);
    return alert;
}

SettingsWindow::Answer SettingsWindow::answerOf(QMessageBox *alert)
{
    switch (alert->buttonRole(alert->clickedButton())) {
    case QMessageBox::AcceptRole: return save;
    case QMessageBox::DestructiveRole: return dontSave;
    default: return cancel;
    }
}

void SettingsWindow::confirm(Answer answer)
{
    switch (answer) {
    case save:
        // A failed write keeps the window open with its edits; the failure has been reported.
        if (!m_store.save())
            return;
        break;
    case dontSave:
        m_store.reload();
        break;
    case cancel:
        return;
    }
    hideWindow();
}

void SettingsWindow::hideWindow()
{
    m_window->setWindowModified(false);
    m_window->hide();
    Frame::stopRecording();
    release();
}

void SettingsWindow::release()
{
    delete m_closing; // a window closed earlier whose deletion is still waiting
    m_view = nullptr;
    m_closing = m_window.release();
    m_closing->deleteLater();
}

void SettingsWindow::commitTypedValue()
{
    // A field commits what was typed into it when it loses the focus (it did already if the window lost it).
    QPointer<QWidget> focused = m_window ? m_window->focusWidget() : nullptr;
    if (!focused || !focused->hasFocus())
        return;
    focused->clearFocus();
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
}

void SettingsWindow::requestClose()
{
    if (!m_window)
        return;
    commitTypedValue();
    if (!m_store.isDirty()) {
        hideWindow();
        return;
    }
    if (m_sheet) // already asking
        return;
    QMessageBox *sheet = saveAlert(m_window.get());
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<SettingsWindow> self(this);
    connect(sheet, &QMessageBox::finished, this, [self, sheet] {
        if (!self)
            return;
        self->m_sheet.clear();
        self->confirm(answerOf(sheet));
    });
    m_sheet = sheet;
    sheet->open();
}

bool SettingsWindow::shouldQuit()
{
    commitTypedValue();
    if (!m_store.isDirty())
        return true;
    if (m_sheet) // the close question is open: this question replaces it
        m_sheet->reject();
    show();
    std::unique_ptr<QMessageBox> alert(saveAlert(m_window.get()));
    alert->setWindowModality(Qt::ApplicationModal);
    alert->exec();
    switch (answerOf(alert.get())) {
    case save: return bool(m_store.save());
    case dontSave: return true;
    case cancel: return false;
    }
    return false;
}

} // namespace settings
