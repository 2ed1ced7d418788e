#pragma once

#include "platform/result.h"

#include <QString>

#include <functional>
#include <memory>

class QMessageBox;

namespace app {

/// At launch, offers to move a copy that runs from a download or temporary folder into the applications
/// folder, and reopens it from there. Main thread.
class InstallFolderOffer {
public:
    InstallFolderOffer();
    // The default hooks refer to this object.
    InstallFolderOffer(const InstallFolderOffer &) = delete;
    InstallFolderOffer &operator=(const InstallFolderOffer &) = delete;

    /// The running executable and where the installed copy goes; tests point both elsewhere.
    QString executable;
    QString destination;
    /// Asks the user; true for the move. The default shows `question()` modally.
    std::function<bool()> ask;
    /// Tells the user how to move the application by hand. The default shows `manualInstructions()` modally.
    std::function<void()> tellFailure;
    /// Starts the installed copy once this process has gone.
    std::function<Status(const QString &folder)> relaunch;

    /// Whether the running copy should offer the move: it runs from a temporary place, and both its folder
    /// and an existing destination hold the application's files only, so that the move can happen.
    bool isNeeded() const;
    /// Asks and moves; true when the installed copy is about to start and this process should quit. A
    /// refusal or a failure returns false, and the launch goes on from where it is.
    bool offer();

    static std::unique_ptr<QMessageBox> question();
    static std::unique_ptr<QMessageBox> manualInstructions(const QString &destination);
};

} // namespace app
