#include "updater.h"

#include "app/installation.h"
#include "model/language.h"
#include "model/messages.h"
#include "platform/log.h"
#include "platform/releasesignature.h"
#include "providers/providererror.h"
#include "providers/sse.h"
#include "providers/subscription.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace app {
namespace {

constexpr int feedTimeoutMs = 15'000;
// A download that receives nothing for this long is given up.
constexpr int downloadTimeoutMs = 60'000;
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

/// Only encrypted addresses are followed; plain HTTP only to this machine, where tests serve releases.
bool isAllowedAddress(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QStringLiteral("https"))
        return true;
    return url.scheme() == QStringLiteral("http") &&
           (url.host() == QStringLiteral("localhost") || QHostAddress(url.host()).isLoopback());
}

QByteArray builtInPublicKey()
{
    return QByteArray::fromBase64(QByteArrayLiteral(TVX_UPDATE_PUBLIC_KEY));
}

/// The entry names of `archive`, one a line; fails like `run` when tar does.
Result<QStringList> entriesOf(const QString &archive)
{
    QProcess tar;
    tar.setStandardErrorFile(QProcess::nullDevice());
    tar.start(QStringLiteral("/usr/bin/tar"), {QStringLiteral("--list"), QStringLiteral("--gzip"),
                                      QStringLiteral("--quoting-style=literal"), QStringLiteral("--file"), archive});
    if (!tar.waitForFinished(-1) || tar.exitStatus() != QProcess::NormalExit || tar.exitCode() != 0)
        return Result<QStringList>::failure(QStringLiteral("tar exit ") + QString::number(tar.exitCode()));
    return QString::fromUtf8(tar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

Updater::Updater(QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , current(Installation::currentVersion())
    , installFolder(Installation::folderOf(QCoreApplication::applicationFilePath()).value_or(QString()))
    , publicKey(builtInPublicKey())
    , relaunch([](const QString &folder) { return Installation::relaunch(folder); })
    , m_network(network)
{
}

Updater::~Updater()
{
    // The swap of folders is never cut short: the user must be left with one of the two versions.
    if (m_worker)
        m_worker->wait();
}

QUrl Updater::feedURL()
{
    QString base = Subscription::gateway();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/v1/version"));
}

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
    const QStringList parts = name.split(QLatin1Char('/'));
    return !parts.contains(QStringLiteral(".."));
}

void Updater::fetch(const QUrl &url, int timeoutMs, std::function<void(const Result<QByteArray> &)> done)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply *reply = m_network.get(request);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &target) {
        if (isAllowedAddress(target))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        const QByteArray body = reply->readAll();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 0 && status != 200) {
            done(Result<QByteArray>::failure(
                ProviderError::http(status, SSE::errorMessage(QString::fromUtf8(body))).errorDescription()));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            done(Result<QByteArray>::failure(reply->errorString()));
            return;
        }
        done(body);
    });
}

void Updater::latest(std::function<void(const Result<std::optional<Release>> &)> done)
{
    const QString current = this->current;
    fetch(feedURL(), feedTimeoutMs, [current, done = std::move(done)](const Result<QByteArray> &body) {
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
        if (release->downloadUrl.isEmpty() || Installation::compareVersions(release->version, current) <= 0) {
            done(std::optional<Release>());
            return;
        }
        done(release);
    });
}

void Updater::install(const Release &release, std::function<void(const Installed &)> done)
{
    const auto fail = [&done](const QString &message) { done({Installed::Kind::failed, message}); };
    const QUrl url(release.downloadUrl, QUrl::StrictMode);
    if (!isAllowedAddress(url))
        return fail(invalidLink());
    if (installFolder.isEmpty())
        return fail(Language::pick(QStringLiteral("This copy of Tavrenix isn't installed, so it can't replace itself."),
                                   QStringLiteral("Bản Tavrenix này chưa được cài nên không tự thay bản mới được.")));
    // Beside the installed folder, so that the swap is two renames on one file system; it also holds the old
    // folder until the new one is in place, and goes with everything in it at the end.
    const QString base = QFileInfo(installFolder).absolutePath() + QStringLiteral("/.") +
                         QFileInfo(installFolder).fileName() + QStringLiteral(".update-XXXXXX");
    auto work = std::make_shared<QTemporaryDir>(base);
    if (!work->isValid())
        return fail(notWritable(installFolder));

    const QUrl signatureUrl(release.downloadUrl + QStringLiteral(".sig"), QUrl::StrictMode);
    fetch(url, downloadTimeoutMs, [this, release, work, signatureUrl, done](const Result<QByteArray> &archive) {
        if (!archive) {
            done({Installed::Kind::failed, archive.error()});
            return;
        }
        fetch(signatureUrl, feedTimeoutMs, [this, release, work, archive, done](const Result<QByteArray> &signature) {
            // A missing signature is an unsigned release, whatever the server says about it.
            downloaded(release, work, archive.value(), signature ? signature.value() : QByteArray(), done);
        });
    });
}

void Updater::downloaded(const Release &release, const std::shared_ptr<QTemporaryDir> &work, const QByteArray &archive,
                         const QByteArray &signature, std::function<void(const Installed &)> done)
{
    const QString workFolder = work->path();
    const QString archivePath = workFolder + QStringLiteral("/update.tar.gz");
    QFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive) != archive.size() || !file.flush()) {
        done({Installed::Kind::failed, file.errorString()});
        return;
    }
    file.close();

    auto status = std::make_shared<Status>();
    QThread *worker = QThread::create([=, key = publicKey, folder = installFolder, current = current] {
        *status = replace(archivePath, signature, key, workFolder, folder, current, release.version);
    });
    m_worker = worker;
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
    worker->start();
}

Status Updater::run(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(tool, arguments);
    if (!process.waitForStarted(-1))
        return Status::failure(process.errorString());
    process.waitForFinished(-1);
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (code != 0)
        return Status::failure(QFileInfo(tool).fileName() + QStringLiteral(" exit ") + QString::number(code));
    return {};
}

Status Updater::replace(const QString &archive, const QByteArray &signature, const QByteArray &publicKey,
                        const QString &workFolder, const QString &installFolder, const QString &current,
                        const QString &releaseVersion)
{
    {
        QFile file(archive);
        if (!file.open(QIODevice::ReadOnly))
            return Status::failure(file.errorString());
        if (publicKey.isEmpty() || !platform::verifyEd25519(publicKey, file.readAll(), signature))
            return Status::failure(notSigned());
    }

    const auto entries = entriesOf(archive);
    if (!entries)
        return Status::failure(entries.error());
    for (const QString &entry : entries.value()) {
        if (!isSafeEntry(entry)) {
            platform::log(QStringLiteral("tệp nén có mục nằm ngoài thư mục: ") + entry);
            return Status::failure(Language::pick(QStringLiteral("The download holds files outside its folder — nothing was installed."),
                                                  QStringLiteral("Bản tải về có tệp nằm ngoài thư mục của nó — đã huỷ, không cài gì.")));
        }
    }

    const QString staged = workFolder + QLatin1Char('/') + stagedName;
    if (!QDir().mkdir(staged))
        return Status::failure(notWritable(installFolder));
    if (Status unpacked = run(QStringLiteral("/usr/bin/tar"),
                              {QStringLiteral("--extract"), QStringLiteral("--gzip"), QStringLiteral("--no-same-owner"),
                               QStringLiteral("--file"), archive, QStringLiteral("--directory"), staged});
        !unpacked)
        return unpacked;
    if (!QFileInfo(staged + QStringLiteral("/bin/tavrenix")).isExecutable())
        return Status::failure(Language::pick(QStringLiteral("The download contains no app"),
                                              QStringLiteral("Trong bản tải về không có app nào")));
    const QString stagedVersion = Installation::versionAt(staged).value_or(QStringLiteral("?"));
    if (Installation::compareVersions(stagedVersion, current) <= 0)
        return Status::failure(L::updateWrongVersion(stagedVersion, releaseVersion));

    // The running folder steps aside, the new one takes its place; if that fails the old one goes back, so
    // there is an application at the installed path at every moment but between the two renames.
    const QString previous = workFolder + QLatin1Char('/') + previousName;
    if (!QDir().rename(installFolder, previous))
        return Status::failure(notWritable(installFolder));
    if (!QDir().rename(staged, installFolder)) {
        if (!QDir().rename(previous, installFolder))
            platform::log(QStringLiteral("không đưa được bản cũ về chỗ cũ: ") + previous);
        return Status::failure(notWritable(installFolder));
    }
    return {};
}

} // namespace app
