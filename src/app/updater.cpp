/*
 * Looks for a newer release and swaps the installed folder for it. latest() asks the feed and
 * hands back a release when there is something to install; install() then downloads the archive to
 * a temporary folder beside the installation, and its signature to memory, both through fetch().
 * downloaded() passes them to replace() on a worker thread, which verifies, unpacks and swaps, and
 * then returns to the updater's thread to start the new version. The shared work folder travels
 * along in the callbacks, so it lasts as long as a step still needs it.
 */
#include "updater.h"

#include "app/installation.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/childprocess.h"
#include "platform/log.h"
#include "platform/releasesignature.h"
#include "providers/subscription.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

namespace app {
namespace {

// A full path, so that the user's PATH has no say in which tar runs.
const QString tarTool = QStringLiteral("/usr/bin/tar");
// Both are subfolders of the work folder: `staged` receives the unpacked release, `previous` the
// installed folder it replaces.
const QString stagedName = QStringLiteral("staged");
const QString previousName = QStringLiteral("previous");

QString invalidLink()
{
    return Language::pick(QStringLiteral("The download link is invalid"), QStringLiteral("Link tải không hợp lệ"));
}

QString notSigned()
{
    return Language::pick(QStringLiteral("The download isn't signed by Tavrenix — nothing was installed."),
                          QStringLiteral("Bản tải về không mang chữ ký của Tavrenix — đã huỷ, không cài gì."));
}

/// The archive could not be read to its end although its signature holds: it was cut short or spoilt on the
/// way here, or on the server. Nothing was changed, so another try may well get a whole one.
QString damaged()
{
    return Language::pick(QStringLiteral("The download is damaged — nothing was installed. Try the update again."),
                          QStringLiteral("Bản tải về bị hỏng — đã huỷ, không cài gì. Hãy thử cập nhật lại."));
}

QString notEnoughSpace(const QString &folder)
{
    return Language::pick(QStringLiteral("There isn't enough free space in %1 for the update — nothing was installed."),
                          QStringLiteral("Không đủ chỗ trống trong %1 để cập nhật — đã huỷ, không cài gì."))
        .arg(QDir::toNativeSeparators(folder));
}

// Names the parent folder, because the work folder is created there and the swap takes place
// there: for /opt/Tavrenix the message speaks of /opt. A copy running from a temporary location
// gets a message of its own.
QString notWritable(const QString &installFolder)
{
    const QString parent = QDir::toNativeSeparators(QFileInfo(installFolder).absolutePath());
    if (Installation::isTemporaryLocation(installFolder + QStringLiteral("/bin/tavrenix")))
        return L::updateNotWritable(parent);
    return Language::pick(QStringLiteral("This account can't write to %1. Ask whoever manages this computer to install "
                                         "it, or download it and unpack it there with an account that can."),
                          QStringLiteral("Tài khoản máy này không có quyền ghi vào %1. Nhờ người quản trị máy cài bản "
                                         "mới, hoặc tải về rồi giải nén vào đó bằng tài khoản có quyền."))
        .arg(parent);
}

// The macro must be a string literal holding the key in base64. If it decodes to nothing,
// replace() refuses whatever was downloaded.
QByteArray builtInPublicKey()
{
    return QByteArray::fromBase64(QByteArrayLiteral(TVX_UPDATE_PUBLIC_KEY));
}

/// What a download ended with, besides the network's own errors.
enum class Stop { none, tooLarge, tooLate, insecureRedirect, notSaved };

/// The message of a download that failed: the reply's status or error, or why it was stopped.
QString downloadFailure(QNetworkReply &reply, Stop stop, qint64 byteLimit, const QFile *sink)
{
    // The updater's own reasons come first: stopping a download aborts the reply, which leaves it
    // with OperationCanceledError, and further down that error is taken for a stalled server.
    switch (stop) {
    case Stop::tooLarge:
        // The limit is shown in units of 1024 without decimals, so 1048576 bytes read as "1 MB".
        return Language::pick(QStringLiteral("The update server sent more than %1, so it was stopped."),
                              QStringLiteral("Máy chủ cập nhật gửi quá %1 nên đã dừng."))
            .arg(QLocale::c().formattedDataSize(byteLimit, 0, QLocale::DataSizeTraditionalFormat));
    case Stop::tooLate:
        return Language::pick(QStringLiteral("The update server took too long, so it was stopped."),
                              QStringLiteral("Máy chủ cập nhật phản hồi quá lâu nên đã dừng."));
    case Stop::insecureRedirect:
        return Language::pick(QStringLiteral("The update server sent the download to an address that isn't secure."),
                              QStringLiteral("Máy chủ cập nhật chuyển việc tải sang một địa chỉ không an toàn."));
    case Stop::notSaved: {
        // fetch() gives this reason only after a failed write to the sink, so `sink` isn't null
        // here.
        const QString folder = QFileInfo(sink->fileName()).absolutePath();
        // Less than 1 MiB free is taken as a full disk. The file lies in the work folder, so the
        // message names the folder above it, which the user knows, and not the temporary one.
        if (QStorageInfo(folder).bytesAvailable() < (qint64(1) << 20))
            return notEnoughSpace(QFileInfo(folder).absolutePath());
        return Language::pick(QStringLiteral("Couldn't save the download: %1"), QStringLiteral("Không lưu được bản tải về: %1"))
            .arg(sink->errorString());
    }
    case Stop::none:
        break;
    }
    // 0 means that no HTTP answer arrived, as when the connection is refused; the network error at
    // the end describes that case better.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && status != 200)
        return Language::pick(QStringLiteral("The update server answered with an error (HTTP %1)."),
                              QStringLiteral("Máy chủ cập nhật báo lỗi (HTTP %1)."))
            .arg(status);
    // The transfer time-out cancels the reply when nothing arrives for a while.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return Language::pick(QStringLiteral("The update server stopped sending, so it was given up."),
                              QStringLiteral("Máy chủ cập nhật ngừng gửi nên đã bỏ dở."));
    return reply.errorString();
}

/// One entry of an archive's verbose listing.
struct ArchiveEntry {
    // Ten characters as in "-rwxr-xr-x": the kind of entry, then the permissions.
    QString mode;
    // In bytes. For a device tar prints two numbers with a comma here, which convert to 0;
    // checkEntries() turns such entries away by their mode.
    qint64 size = 0;
    // As tar prints it: escaped, and with a closing slash for a folder.
    QString name;
};

/// The entries of `archive` as tar lists them, names with their special characters escaped; fails like
/// `run` when tar does, or when a line cannot be read.
Result<QList<ArchiveEntry>> entriesOf(const QString &archive)
{
    using Answer = Result<QList<ArchiveEntry>>;
    QProcess tar;
    platform::endWithStarter(tar);
    tar.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Keeps the listing's columns the same whatever language the user's session is set to.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    tar.setProcessEnvironment(environment);
    // Each entry has to stay on one line with a fixed number of columns. Escaping keeps a line
    // break within a name from starting a new line, and numeric owners keep spaces in account
    // names out of the columns.
    tar.start(tarTool, {QStringLiteral("--list"), QStringLiteral("--verbose"), QStringLiteral("--gzip"),
                        QStringLiteral("--numeric-owner"), QStringLiteral("--quoting-style=escape"),
                        QStringLiteral("--file"), archive});
    // Waits without a time limit, which is acceptable because replace() runs on the worker thread.
    // A tar that couldn't be started fails here as well.
    if (!tar.waitForFinished(-1) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        return Answer::failure(QStringLiteral("tar exit ") + QString::number(tar.exitCode()));
    // Mode, owner, size (or device numbers), date, time, name.
    static const QRegularExpression line(QStringLiteral(R"(^(\S{10})\s+\S+\s+(\S+)\s+\S+\s+\S+\s(.*)$)"));
    // From "-rw-r--r-- 0/0 1234 date time Tavrenix/a" the pattern takes the mode, 1234 and
    // "Tavrenix/a". It allows exactly one space before the name, so a name that begins with spaces
    // keeps them.
    QList<ArchiveEntry> entries;
    for (const QString &text : QString::fromUtf8(tar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = line.match(text);
        // One unreadable line fails the whole listing. If it were skipped, tar would later unpack
        // an entry that checkEntries() had not seen.
        if (!match.hasMatch())
            return Answer::failure(QStringLiteral("tar listed: ") + text);
        entries.append({match.captured(1), match.captured(2).toLongLong(), match.captured(3)});
    }
    return entries;
}

/// Fails unless every entry is a plain file or folder, without setuid, setgid or sticky bits, inside the
/// release's folder; gives the bytes the files take.
Result<qint64> checkEntries(const QList<ArchiveEntry> &entries)
{
    qint64 bytes = 0;
    for (const ArchiveEntry &entry : entries) {
        // The listing's pattern guarantees ten characters, so there is a first one. A link such as
        // "lrwxrwxrwx" fails on its type, and "-rwsr-xr-x" fails on the "s" although it is a plain
        // file.
        const QChar type = entry.mode.at(0);
        if ((type != QLatin1Char('-') && type != QLatin1Char('d')) ||
            entry.mode.contains(QRegularExpression(QStringLiteral("[sStT]")))) {
            platform::log(QStringLiteral("tệp nén có mục không phải tệp thường: ") + entry.mode + QLatin1Char(' ') + entry.name);
            return Result<qint64>::failure(Language::pick(
                QStringLiteral("The download holds links or special files — nothing was installed."),
                QStringLiteral("Bản tải về có liên kết hoặc tệp đặc biệt — đã huỷ, không cài gì.")));
        }
        // Archives may be packed with or without a leading "./", so it is dropped for the
        // comparison: "./Tavrenix/bin" counts as "Tavrenix/bin".
        QString name = entry.name;
        if (name.startsWith(QStringLiteral("./")))
            name.remove(0, 2);
        // The slash belongs to the prefix, so that "TavrenixOther/a" doesn't pass as part of the
        // folder. An empty name or "." is the archive's root entry, which is allowed.
        const bool inside = name == Updater::archiveFolder() || name == Updater::archiveFolder() + QLatin1Char('/') ||
                            name.startsWith(Updater::archiveFolder() + QLatin1Char('/')) || name.isEmpty() ||
                            name == QStringLiteral(".");
        // The prefix alone isn't enough: "Tavrenix/../a" begins inside the folder and leaves it
        // again, which isSafeEntry() catches.
        if (!inside || !Updater::isSafeEntry(entry.name)) {
            platform::log(QStringLiteral("tệp nén có mục nằm ngoài thư mục: ") + entry.name);
            return Result<qint64>::failure(Language::pick(
                QStringLiteral("The download holds files outside its folder — nothing was installed."),
                QStringLiteral("Bản tải về có tệp nằm ngoài thư mục của nó — đã huỷ, không cài gì.")));
        }
        // replace() compares this sum with the free space before it unpacks anything.
        bytes += entry.size;
    }
    return bytes;
}

} // namespace

// `installFolder` stays empty when the running program isn't part of an installation, and
// install() then refuses. `relaunch` is held as a function value that downloaded() calls after a
// successful swap.
Updater::Updater(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , current(Installation::currentVersion())
    , installFolder(Installation::folderOf(QCoreApplication::applicationFilePath()).value_or(QString()))
    , publicKey(builtInPublicKey())
    , relaunch([](const QString &folder) { return Installation::relaunch(folder); })
    , m_network(network)
{
}

// Blocks until a running replace() has ended. The handler for its result is bound to this object,
// so an install that finishes during destruction doesn't call its `done`.
Updater::~Updater()
{
    // The swap of folders is never cut short: the user must be left with one of the two versions.
    if (m_worker)
        m_worker->wait();
}

QUrl Updater::feedURL()
{
    QString base = Subscription::gateway();
    // Lets the gateway be given with or without a closing slash; otherwise the path would begin
    // with "//".
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/v1/version"));
}

// Broken JSON, or JSON that isn't an object, yields an empty object and so fails the string checks
// like a missing field. Empty strings do pass; latest() treats an empty download address as
// nothing to install.
std::optional<Updater::Release> Updater::decodeRelease(const QByteArray &json)
{
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue url = object.value(QStringLiteral("download_url"));
    if (!version.isString() || !url.isString())
        return std::nullopt;
    return Release{version.toString(), url.toString()};
}

bool Updater::isSafeEntry(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return false;
    // Compares whole path parts: "a/../b" is refused, while "a..b/c" is an ordinary name.
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

// The archive's single top folder. checkEntries() holds the entries to it and replace() looks for
// the app there, so the packaging has to use the same name.
QString Updater::archiveFolder()
{
    return QStringLiteral("Tavrenix");
}

// Applies to the address asked for and to the redirects that follow it, so https can't be left
// halfway through a download.
bool Updater::isAllowedAddress(const QUrl &url) const
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    // Plain http needs the switch and a host on this computer. No name is looked up: a host that
    // isn't an IP literal gives a null QHostAddress, which isn't loopback, so "localhost" is
    // compared by name.
    return allowLoopbackHttp && url.scheme() == QStringLiteral("http") &&
           (url.host() == QStringLiteral("localhost") || QHostAddress(url.host()).isLoopback());
}

// Gets one address within a size and a time limit, into `sink` when there is one and into memory
// otherwise. `done` is called once: immediately for a refused address, else from the finished
// handler, where time-outs, aborts and errors also end up.
void Updater::fetch(const QUrl &url, qint64 byteLimit, std::chrono::milliseconds deadline, std::shared_ptr<QFile> sink,
                    std::function<void(const Result<QByteArray> &)> done)
{
    if (!isAllowedAddress(url)) {
        done(Result<QByteArray>::failure(invalidLink()));
        return;
    }
    QNetworkRequest request(url);
    // This limit covers silence and starts anew as data arrives; the timer below caps the whole
    // transfer, so a server that sends a few bytes now and then is still stopped.
    request.setTransferTimeout(int(limits.stall.count()));
    // With this policy Qt follows a redirect after redirectAllowed() has been emitted, so the
    // target is checked before it is contacted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = m_network.get(request);
    // Shared pointers, because the handlers below work on these values after this call has
    // returned.
    auto stop = std::make_shared<Stop>(Stop::none);
    auto body = std::make_shared<QByteArray>();
    auto received = std::make_shared<qint64>(0);
    // The first reason stands. It has to be set before abort(), which can emit finished() right
    // away, and that handler reads it.
    const auto abortWith = [reply, stop](Stop why) {
        if (*stop == Stop::none)
            *stop = why;
        reply->abort();
    };
    // A child of the reply, so it goes with it and can't fire for a download that is gone.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [abortWith] { abortWith(Stop::tooLate); });
    timer->start(deadline);
    connect(reply, &QNetworkReply::redirected, reply, [this, reply, abortWith](const QUrl &target) {
        if (isAllowedAddress(target))
            emit reply->redirectAllowed();
        else
            abortWith(Stop::insecureRedirect);
    });
    // Read as it arrives, so that nothing larger than the limit is ever held or written.
    connect(reply, &QNetworkReply::readyRead, reply, [reply, sink, body, received, byteLimit, abortWith] {
        // Counted before it is stored: with a limit of 100, 90 bytes received and 20 more
        // arriving, the sum is 110 and the last piece is dropped.
        const QByteArray piece = reply->readAll();
        *received += piece.size();
        if (*received > byteLimit)
            return abortWith(Stop::tooLarge);
        if (!sink)
            body->append(piece);
        else if (sink->write(piece) != piece.size())
            abortWith(Stop::notSaved);
    });
    connect(reply, &QNetworkReply::finished, this,
            [reply, stop, body, sink, byteLimit, done = std::move(done)] {
                // Deleted later and not here, because the reply is still emitting this signal.
                reply->deleteLater();
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                // The status is checked besides the error, since Qt reports answers such as 204 or
                // 206 as successes although they don't carry the whole file.
                if (*stop != Stop::none || reply->error() != QNetworkReply::NoError || (status != 0 && status != 200)) {
                    done(Result<QByteArray>::failure(downloadFailure(*reply, *stop, byteLimit, sink.get())));
                    return;
                }
                // Empty when a sink was given: the bytes are in the file then.
                done(*body);
            });
}

// `done` receives one of three answers: a failure, an empty optional when there is nothing to
// install, or the release.
void Updater::latest(std::function<void(const Result<std::optional<Release>> &)> done)
{
    if (!isAllowedAddress(feedURL())) {
        done(Result<std::optional<Release>>::failure(
            Language::pick(QStringLiteral("The update server's address isn't a secure (https) one."),
                           QStringLiteral("Địa chỉ máy chủ cập nhật không phải địa chỉ an toàn (https)."))));
        return;
    }
    // A copy, so that the callback compares with the version that was running when the question
    // was asked.
    const QString current = this->current;
    fetch(feedURL(), limits.feedBytes, limits.feedDeadline, nullptr,
          [current, done = std::move(done)](const Result<QByteArray> &body) {
              using Answer = Result<std::optional<Release>>;
              if (!body) {
                  done(Answer::failure(body.error()));
                  return;
              }
              const auto release = decodeRelease(body.value());
              if (!release) {
                  done(Answer::failure(Language::pick(QStringLiteral("The update server's answer couldn't be read"),
                                                      QStringLiteral("Không đọc được phản hồi của máy chủ cập nhật"))));
                  return;
              }
              // An equal or lower version counts as up to date, so a feed that lags behind the
              // installed copy offers nothing.
              if (release->downloadUrl.isEmpty() || Installation::compareVersions(release->version, current) <= 0) {
                  done(std::optional<Release>());
                  return;
              }
              done(release);
          });
}

// Refuses what it can before downloading anything: a bad address, a copy that isn't installed, a
// folder with foreign files and a place that can't be written to. `fail` holds `done` by reference
// and is used only before this call returns; the callbacks take their own copies.
void Updater::install(const Release &release, std::function<void(const Installed &)> done)
{
    const auto fail = [&done](const QString &message) { done({Installed::Kind::failed, message}); };
    // Strict parsing makes a malformed address invalid instead of repairing it into another one.
    const QUrl url(release.downloadUrl, QUrl::StrictMode);
    if (!isAllowedAddress(url))
        return fail(invalidLink());
    if (installFolder.isEmpty())
        return fail(Language::pick(QStringLiteral("This copy of Tavrenix isn't installed, so it can't replace itself."),
                                   QStringLiteral("Bản Tavrenix này chưa được cài nên không tự thay bản mới được.")));
    if (const auto own = Installation::ownFiles(installFolder); !own) {
        platform::log(QStringLiteral("không cập nhật thư mục có tệp lạ: ") + own.error());
        return fail(Installation::notOwnFolderMessage(installFolder));
    }
    // Beside the installed folder, so that the swap stays on one file system; it also receives the old folder,
    // and goes with everything in it at the end. A start after a crash removes what is left of it.
    auto work = std::make_shared<QTemporaryDir>(Installation::updateWorkTemplate(installFolder));
    // Creating this folder also shows, before the download, that the account can write beside the
    // installation, as the swap requires.
    if (!work->isValid())
        return fail(notWritable(installFolder));

    const QString archivePath = work->filePath(QStringLiteral("update.tar.gz"));
    auto archive = std::make_shared<QFile>(archivePath);
    // Unbuffered, so that a full disk shows at the write that fails and fetch() can stop there.
    if (!archive->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(notWritable(installFolder));
    const QUrl signatureUrl(release.downloadUrl + QStringLiteral(".sig"), QUrl::StrictMode);
    fetch(url, limits.archiveBytes, limits.archiveDeadline, archive,
          [this, release, work, archive, signatureUrl, done](const Result<QByteArray> &fetched) {
              // Closed before its content is used: replace() opens the file again by its path, and
              // so does tar.
              archive->close();
              if (!fetched) {
                  done({Installed::Kind::failed, fetched.error()});
                  return;
              }
              fetch(signatureUrl, limits.signatureBytes, limits.feedDeadline, nullptr,
                    [this, release, work, archive, done](const Result<QByteArray> &signature) {
                        // A missing signature is an unsigned release, whatever the server says about it.
                        downloaded(release, work, archive->fileName(), signature ? signature.value() : QByteArray(),
                                   done);
                    });
          });
}

// Runs replace() on a thread of its own, because hashing and unpacking a whole archive would
// freeze the interface, and handles the result back on this object's thread.
void Updater::downloaded(const Release &release, const std::shared_ptr<QTemporaryDir> &work, const QString &archivePath,
                         const QByteArray &signature, std::function<void(const Installed &)> done)
{
    const QString workFolder = work->path();
    // Needs no lock: the worker writes it before `finished` is emitted, and the handler reads it
    // afterwards.
    auto status = std::make_shared<Status>();
    // The members are copied into the lambda here, so the worker doesn't read them while the main
    // thread may be using them.
    QThread *worker = QThread::create([=, key = publicKey, folder = installFolder, current = current] {
        *status = replace(archivePath, signature, key, workFolder, folder, current, release.version);
    });
    m_worker = worker;
    // Holding `work` keeps the temporary folder at least until the worker object is deleted; when
    // its last holder goes, the folder is removed along with the old version inside it.
    connect(worker, &QThread::finished, this, [this, worker, work, status, release, done] {
        worker->deleteLater();
        // When even putting the old folder back failed, it is left in the work folder rather than removed.
        if (!QFileInfo::exists(installFolder))
            work->setAutoRemove(false);
        if (!*status) {
            platform::log(QStringLiteral("cập nhật không thành công: ") + status->error());
            done({Installed::Kind::failed, status->error()});
            return;
        }
        Installation::registerWithDesktop(installFolder);
        // The new version is in place by now, so a failed start is reported as notRelaunched and
        // not as a failed install; the user needs only to open the app again.
        if (const Status started = relaunch(installFolder); !started) {
            platform::log(QStringLiteral("không mở lại được bản mới: ") + started.error());
            done({Installed::Kind::notRelaunched,
                  Language::pick(QStringLiteral("Tavrenix %1 is installed. It starts the next time you open Tavrenix."),
                                 QStringLiteral("Đã cài Tavrenix %1. Bản mới sẽ chạy từ lần mở Tavrenix sau."))
                      .arg(release.version)});
            return;
        }
        done({Installed::Kind::relaunching, {}});
    });
    // Started last, once the handler is connected and `m_worker` is set, so that neither the
    // handler nor the destructor can miss it.
    worker->start();
}

// Runs a tool to its end, however long that takes, and discards its output. A failure carries just
// the tool's name and code, as in "tar exit 2", so it suits the log better than the user.
Status Updater::run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    platform::endWithStarter(process);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(tool, arguments);
    // A tool that didn't start has no exit code, so the system's error text is returned instead.
    if (!process.waitForStarted(-1))
        return Status::failure(process.errorString());
    process.waitForFinished(-1);
    // A crash leaves no meaningful exit code; -1 makes it count as a failure.
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (code != 0)
        return Status::failure(QFileInfo(tool).fileName() + QStringLiteral(" exit ") + QString::number(code));
    return {};
}

// Goes from the signature through the listing, the free space and the unpacked files to the swap.
// Until putInPlace() it writes nothing outside `workFolder`, so a failure before that leaves the
// installed version untouched. It blocks throughout and must not run on the main thread.
Status Updater::replace(const QString &archive, const QByteArray &signature, const QByteArray &publicKey,
                        const QString &workFolder, const QString &installFolder, const QString &current,
                        const QString &releaseVersion)
{
    {
        // The inner block closes the file and frees its content before tar opens the archive.
        QFile file(archive);
        if (!file.open(QIODevice::ReadOnly))
            return Status::failure(file.errorString());
        // Comes before anything parses the archive, so tar isn't given a file whose signature
        // doesn't hold. The whole content is read into memory, which the download's size limit
        // bounds.
        if (publicKey.isEmpty() || !platform::verifyEd25519(publicKey, file.readAll(), signature))
            return Status::failure(notSigned());
    }

    const auto entries = entriesOf(archive);
    if (!entries) {
        platform::log(QStringLiteral("không đọc được tệp nén: ") + entries.error());
        return Status::failure(damaged());
    }
    // Done on the listing, before extraction, so that a refused entry isn't written to disk at
    // all.
    const auto bytes = checkEntries(entries.value());
    if (!bytes)
        return Status::failure(bytes.error());
    // Room for the unpacked files, and some to spare for the file system's own needs.
    const QString parent = QFileInfo(installFolder).absolutePath();
    // Files of 50 MiB thus need 54 MiB free. The downloaded archive already lies on this file
    // system, so its own size is already taken off.
    if (QStorageInfo(workFolder).bytesAvailable() < bytes.value() + (qint64(4) << 20))
        return Status::failure(notEnoughSpace(parent));

    const QString staged = workFolder + QLatin1Char('/') + stagedName;
    // A fresh folder keeps the unpacked files apart from the archive and from the old version that
    // is moved in later.
    if (!QDir().mkdir(staged))
        return Status::failure(notWritable(installFolder));
    // The two "no-same" options matter when the app runs as root, where tar would otherwise
    // restore the owners and exact permissions recorded in the archive.
    if (Status unpacked = run(tarTool, {QStringLiteral("--extract"), QStringLiteral("--gzip"),
                                        QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions"),
                                        QStringLiteral("--file"), archive, QStringLiteral("--directory"), staged});
        !unpacked) {
        // tar's exit code doesn't tell a full disk from a spoilt archive, so the space left
        // decides which message the user sees.
        if (QStorageInfo(workFolder).bytesAvailable() < (qint64(1) << 20))
            return Status::failure(notEnoughSpace(parent));
        platform::log(QStringLiteral("không giải nén được tệp nén: ") + unpacked.error());
        return Status::failure(damaged());
    }
    const QString unpackedFolder = staged + QLatin1Char('/') + archiveFolder();
    // A correctly signed archive may still lack the program; this is found out while the old
    // version is still in place.
    if (!QFileInfo(unpackedFolder + QStringLiteral("/bin/tavrenix")).isExecutable())
        return Status::failure(Language::pick(QStringLiteral("The download contains no app"),
                                              QStringLiteral("Trong bản tải về không có app nào")));
    // The installed folder has to pass the same check in install(), so a release that failed it
    // would, once installed, refuse its own next update.
    if (const auto own = Installation::ownFiles(unpackedFolder); !own) {
        platform::log(QStringLiteral("bản tải về không khớp danh sách tệp của nó: ") + own.error());
        return Status::failure(Language::pick(QStringLiteral("The download doesn't match its own list of files — nothing "
                                                             "was installed."),
                                              QStringLiteral("Bản tải về không khớp danh sách tệp của nó — đã huỷ, "
                                                             "không cài gì.")));
    }
    // Read from the unpacked files and not from the feed: an older archive with a valid signature,
    // offered under a higher number, is turned away here. `releaseVersion` serves just the
    // message.
    const QString stagedVersion = Installation::versionAt(unpackedFolder).value_or(QStringLiteral("?"));
    if (Installation::compareVersions(stagedVersion, current) <= 0)
        return Status::failure(L::updateWrongVersion(stagedVersion, releaseVersion));

    // Checked again right before the swap: a file the user put there meanwhile is never taken along.
    if (const auto own = Installation::ownFiles(installFolder); !own) {
        platform::log(QStringLiteral("không cập nhật thư mục có tệp lạ: ") + own.error());
        return Status::failure(Installation::notOwnFolderMessage(installFolder));
    }
    // The old folder's new place lies in the work folder, so it is cleared away with it after a
    // successful swap. If the installed folder is missing afterwards, downloaded() keeps the work
    // folder.
    if (Status placed = Installation::putInPlace(unpackedFolder, installFolder, workFolder + QLatin1Char('/') + previousName);
        !placed) {
        platform::log(placed.error());
        return Status::failure(notWritable(installFolder));
    }
    return {};
}

} // namespace app
