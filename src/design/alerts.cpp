#include "alerts.h"

#include <QAbstractButton>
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

} // namespace design
