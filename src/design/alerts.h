#pragma once

class QMessageBox;

/// Alerts that need an answer.
namespace design {

/// Gives each button of `box` its text as its accessible name, so the alert can be answered through AT-SPI.
void nameButtons(QMessageBox &box);

/// Runs `box` modally and returns its result. A tray application has no window of its own in front, so the
/// alert is brought forward first.
int runAlert(QMessageBox &box);

/// Runs `box` as an alert that does not take the keyboard, for one that comes by itself while the user may be
/// typing in another window: it shows above the other windows but leaves the focus where it is, so that no
/// keystroke meant for that window answers it. The user answers it by clicking it, or by switching to it as to
/// any window. It is not modal, since the system activates a modal window. Returns once it is answered.
void runAlertWithoutFocus(QMessageBox &box);

} // namespace design
