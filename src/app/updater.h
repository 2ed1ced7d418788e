#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QFile;
class QNetworkReply;
class QTemporaryDir;
class QThread;

namespace app {

/// The self-updater's operations: asks the gateway's update feed for the newest release, and installs a
/// release: downloads its archive (to disk, within a size and a time limit) and detached signature, checks
/// the signature against the key built into the application and the archive's entries before anything is
/// unpacked, unpacks beside the installed folder, exchanges the folders in one step and starts the new
/// version once this process has gone. Only an installed folder that holds the application's files and
/// nothing else is ever replaced. Main thread; the unpacking and swapping run on a thread of their own.
class Updater final : public QObject {
    Q_OBJECT
public:
    /// One published release of the feed.
    struct Release {
        QString version;
        QString downloadUrl;
        bool operator==(const Release &) const = default;
    };

    /// How an installation ended.
    struct Installed {
        enum class Kind {
            relaunching, ///< the new version is in place and starts once this process has gone
            notRelaunched, ///< the new version is in place but could not be started; it starts next time
            failed, ///< nothing was changed
        };
        Kind kind;
        /// What the user is told: the failure, or that the new version starts next time.
        QString message;
    };

    explicit Updater(QNetworkAccessManager &network, QObject *parent = nullptr);
    ~Updater() override;

    /// How much and how long a download may take. A download also stops when nothing arrives for `stall`.
    struct Limits {
        qint64 feedBytes = 1 << 20;
        qint64 archiveBytes = qint64(256) << 20;
        qint64 signatureBytes = 4096;
        std::chrono::milliseconds feedDeadline = std::chrono::seconds(30);
        std::chrono::milliseconds archiveDeadline = std::chrono::minutes(30);
        std::chrono::milliseconds stall = std::chrono::seconds(60);
    };

    /// The running version, the installed folder that is replaced, the key releases must be signed with and
    /// how the new version is started; tests point them elsewhere.
    QString current;
    /// Empty when this executable is not part of an installed folder (a build tree): nothing can be replaced.
    QString installFolder;
    QByteArray publicKey;
    std::function<Status(const QString &folder)> relaunch;
    Limits limits;
    /// Whether plain HTTP to this machine is followed; only encrypted addresses otherwise. For tests.
    bool allowLoopbackHttp = false;

    /// The feed's address: the gateway base without one trailing "/", then "/v1/version".
    static QUrl feedURL();
    /// A feed answer; absent when it does not decode (both members must be strings).
    static std::optional<Release> decodeRelease(const QByteArray &json);
    /// The archive names every entry may use: relative, without "..".
    static bool isSafeEntry(const QString &name);
    /// The folder every entry of a release archive lies in.
    static QString archiveFolder();

    /// Asks the feed. `done` gets the release when it is newer than `current`, nothing when it is not (or has
    /// no download address), or the failure's message.
    void latest(std::function<void(const Result<std::optional<Release>> &)> done);
    /// Installs `release`; `done` is called once, on the main thread.
    void install(const Release &release, std::function<void(const Installed &)> done);

    /// Runs `tool` with `arguments`, its output discarded, and waits for it: a tool that cannot start or ends
    /// with a status other than 0 fails with its file name, " exit " and the status. The tool ends with this
    /// program. Any thread.
    static Status run(const QString &tool, const QStringList &arguments);
    /// Checks `archive` against `signature` and its entries (regular files and folders inside
    /// `archiveFolder()` only), unpacks it into `workFolder`, checks the folder and version it holds and puts
    /// it in place of `installFolder`. Any thread; blocks.
    static Status replace(const QString &archive, const QByteArray &signature, const QByteArray &publicKey,
                          const QString &workFolder, const QString &installFolder, const QString &current,
                          const QString &releaseVersion);

private:
    /// GETs `url`, following only allowed redirects, into memory or, given `sink`, into that open file;
    /// `done` gets the body of a 200 answer (empty with a sink) or the failure's message.
    void fetch(const QUrl &url, qint64 byteLimit, std::chrono::milliseconds deadline, std::shared_ptr<QFile> sink,
               std::function<void(const Result<QByteArray> &)> done);
    bool isAllowedAddress(const QUrl &url) const;
    void downloaded(const Release &release, const std::shared_ptr<QTemporaryDir> &work, const QString &archivePath,
                    const QByteArray &signature, std::function<void(const Installed &)> done);

    QNetworkAccessManager &m_network;
    QPointer<QThread> m_worker;
};

} // namespace app
