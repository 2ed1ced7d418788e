#pragma once

#include <QMutex>
#include <QString>

#include <map>
#include <optional>

namespace input {

/// A way of reaching another application's text that worked.
enum class AppCapability { accessibility, clipboard };

/// What is learned about one application: how its selection was last read and how a result was last
/// written back; absent means not learned.
struct AppCapabilities {
    std::optional<AppCapability> read;
    std::optional<AppCapability> write;
    bool operator==(const AppCapabilities &) const = default;
};

/// The learned read and write method per application id, kept in app-capabilities.json in the
/// configuration folder. The file is read once, on first use; every change rewrites it whole, after keeping
/// a copy of a file that could not be decoded (one that could not be read is left alone). One lock
/// guards the map and the file, so the pipeline thread and the main thread may call at any time.
class CapabilityStore {
public:
    /// A store backed by `path`; by default app-capabilities.json in the configuration folder.
    explicit CapabilityStore(QString path = defaultPath());
    CapabilityStore(const CapabilityStore &) = delete;
    CapabilityStore &operator=(const CapabilityStore &) = delete;

    /// A larger file is not read, and is kept as "app-capabilities.json.broken" before it is replaced.
    static constexpr qint64 maxFileSize = 1024 * 1024;

    static QString defaultPath();
    const QString &url() const { return m_path; }

    /// What is learned for `bundleID`; absent for an absent id or an unknown application.
    std::optional<AppCapabilities> get(const std::optional<QString> &bundleID);
    /// Learns how the selection of `bundleID` was read; keeps its write half. Nothing for an absent id.
    void recordRead(AppCapability method, const std::optional<QString> &bundleID);
    /// Learns how a result was written back to `bundleID`; keeps its read half.
    void recordWrite(AppCapability method, const std::optional<QString> &bundleID);
    /// Forgets every application; the file then holds an empty object.
    void forgetAll();
    /// The number of applications with an entry.
    int learnedCount();
    /// The user's message when the first load found the file there but unusable: one that could not be read
    /// is kept as it was, one that could not be decoded gives way to the next change; empty otherwise. Loads
    /// the file when it has not been yet.
    QString notLoaded();

private:
    using Map = std::map<QString, AppCapabilities>;
    void record(const QString &bundleID, const std::optional<AppCapability> &read,
                const std::optional<AppCapability> &write);
    Map &loaded();
    static std::optional<Map> decode(const QByteArray &bytes);
    void persist(const Map &map);

    /// What the first load found on disk, until the file is next written.
    enum class FileState { usable, broken, unreadable };

    QMutex m_lock;
    QString m_path;
    std::optional<Map> m_cache;
    FileState m_fileState = FileState::usable;
    QString m_notLoaded;
};

} // namespace input
