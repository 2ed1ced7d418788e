#include "installfolderoffer.h"

#include "app/installation.h"
#include "design/alerts.h"
#include "model/language.h"
#include "platform/log.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace app {

InstallFolderOffer::InstallFolderOffer()
    : executable(QCoreApplication::applicationFilePath())
    , destination(Installation::defaultFolder())
    , ask([] {
        const auto box = question();
        design::runAlert(*box);
        return box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    })
    , tellFailure([this] { design::runAlert(*manualInstructions(destination)); })
    , relaunch([](const QString &folder) { return Installation::relaunch(folder); })
{
}

bool InstallFolderOffer::isNeeded() const
{
    if (!Installation::isTemporaryLocation(executable))
        return false;
    // Offered only when it can be done: a folder that also holds the user's files is never moved.
    const auto source = Installation::folderOf(executable);
    const Status movable = source ? Installation::canInstall(*source, destination)
                                  : Status::failure(QStringLiteral("not an installed folder: ") + executable);
    if (!movable) {
        platform::log(QStringLiteral("không đề nghị chuyển vào thư mục ứng dụng: ") + movable.error());
        return false;
    }
    return true;
}

bool InstallFolderOffer::offer()
{
    if (!ask())
        return false;
    const auto source = Installation::folderOf(executable);
    Status moved = source ? Installation::install(*source, destination)
                          : Status::failure(QStringLiteral("not an installed folder: ") + executable);
    if (moved)
        moved = relaunch(destination);
    if (!moved) {
        platform::log(QStringLiteral("không chuyển được vào thư mục ứng dụng: ") + moved.error());
        tellFailure();
        return false;
    }
    return true;
}

std::unique_ptr<QMessageBox> InstallFolderOffer::question()
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Question);
    box->setWindowTitle(QStringLiteral("Tavrenix"));
    box->setText(Language::pick(QStringLiteral("Move Tavrenix to the applications folder?"),
                                QStringLiteral("Chuyển Tavrenix vào thư mục ứng dụng?")));
    box->setInformativeText(Language::pick(
        QStringLiteral("Tavrenix is running straight from the download. From there it disappears when the download "
                       "is cleaned up or the computer restarts, and it can't update itself."),
        QStringLiteral("Tavrenix đang chạy thẳng từ file vừa tải về. Ở đó app sẽ mất khi file tải về bị dọn đi hoặc "
                       "khởi động lại máy, và không tự cập nhật được.")));
    QPushButton *move = box->addButton(Language::pick(QStringLiteral("Move to the applications folder"),
                                                      QStringLiteral("Chuyển vào thư mục ứng dụng")),
                                       QMessageBox::AcceptRole);
    box->addButton(Language::pick(QStringLiteral("Later"), QStringLiteral("Để sau")), QMessageBox::RejectRole);
    box->setDefaultButton(move);
    design::nameButtons(*box);
    return box;
}

std::unique_ptr<QMessageBox> InstallFolderOffer::manualInstructions(const QString &destination)
{
    auto box = std::make_unique<QMessageBox>();
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(QStringLiteral("Tavrenix"));
    box->setText(Language::pick(QStringLiteral("Couldn't move Tavrenix to the applications folder"),
                                QStringLiteral("Không chuyển được Tavrenix vào thư mục ứng dụng")));
    box->setInformativeText(
        Language::pick(QStringLiteral("Unpack the download, copy its Tavrenix folder to %1, then open Tavrenix from there."),
                       QStringLiteral("Giải nén file vừa tải, chép thư mục Tavrenix trong đó vào %1, rồi mở Tavrenix từ đó."))
            .arg(QDir::toNativeSeparators(destination)));
    box->addButton(Language::pick(QStringLiteral("Close"), QStringLiteral("Đóng")), QMessageBox::AcceptRole);
    design::nameButtons(*box);
    return box;
}

} // namespace app
