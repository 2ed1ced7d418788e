#pragma once

class QMessageBox;

/// Alerts that need an answer.
namespace design {

/// Gives each button of `box` its text as its accessible name, so the alert can be answered through AT-SPI.
void nameButtons(QMessageBox &box);

/// Runs `box` modally and returns its result. A tray application has no window of its own in front, so the
/// alert is brought forward first.
int runAlert(QMessageBox &box);

} // namespace design
