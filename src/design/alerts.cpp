/*
 * Raises a message box above other windows and waits for its answer, in exec() or in a local event
 * loop.
 */
#include "alerts.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QMessageBox>

namespace design {

void nameButtons(QMessageBox &box)
{
    for (QAbstractButton *button : box.buttons())
        button->setAccessibleName(button->text());
}

int runAlert(QMessageBox &box)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    return box.exec();
}

void runAlertWithoutFocus(QMessageBox &box)
{
    // Flags and attributes go first: changing a window flag hides a box already on screen, and
    // show() reads the attribute.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    box.setWindowModality(Qt::NonModal);
    QEventLoop answered;
    QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
    box.show();
    box.raise();
    answered.exec();
}

} // namespace design
