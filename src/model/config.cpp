#include "model/config.h"

#include "model/jsonwriter.h"
#include "platform/atomicfile.h"
#include "platform/configfolder.h"
#include "platform/log.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Config {
namespace {

// Ids of terminal applications, where a double-tapped Alt belongs to the shell.
const QStringList terminalApplications = {
    "org.gnome.Terminal", "gnome-terminal-server", "org.kde.konsole", "konsole", "xterm", "XTerm", "kitty",
    "Alacritty", "org.wezfurlong.wezterm", "terminator", "tilix", "com.gexperts.Tilix", "xfce4-terminal", "foot"};

enum class FileState { missing, unreadable, readable };

FileState readBindingsFile(QByteArray &text)
{
    QFile file(bindingsURL());
    if (!file.exists())
        return FileState::missing;
    if (!file.open(QIODevice::ReadOnly))
        return FileState::unreadable;
    text = file.readAll();
    return file.error() == QFileDevice::NoError ? FileState::readable : FileState::unreadable;
}

} // namespace

QString bindingsURL()
{
    return platform::configFile(QStringLiteral("bindings.json"));
}

const QList<KeyBinding> &defaults()
{
    static const QList<KeyBinding> bindings = {
        KeyBinding{QStringLiteral("leader-lang"),
                   Trigger::modifierDoubleTap({ModifierKind::option, ModifierSide::left}),
                   TriggerAction::enterLeader(), true, AppScope::except(terminalApplications), TriggerTuning{},
                   std::nullopt},
        KeyBinding{QStringLiteral("leader-lang-ocr"),
                   Trigger::modifierDoubleTap({ModifierKind::shift, ModifierSide::left}),
                   TriggerAction::enterLeader(), true, AppScope::all(), TriggerTuning{}, TextSource::ocr},
    };
    return bindings;
}

QByteArray encode(const QList<KeyBinding> &bindings)
{
    QJsonArray array;
    for (const KeyBinding &binding : bindings)
        array.append(binding.toJson());
    json::WriteOptions options;
    options.escapeSlashes = true;
    return json::pretty(array, options);
}

Result<QList<KeyBinding>> decode(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (document.isNull())
        return Result<QList<KeyBinding>>::failure(QStringLiteral("JSON không hợp lệ: ") + error.errorString());
    if (!document.isArray())
        return Result<QList<KeyBinding>>::failure(QStringLiteral("gốc không phải mảng"));
    QList<KeyBinding> bindings;
    const QJsonArray array = document.array();
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto binding = KeyBinding::fromJson(array.at(i));
        if (!binding)
            return Result<QList<KeyBinding>>::failure(QStringLiteral("phần tử ") + QString::number(i) + QStringLiteral(": ")
                                                      + binding.error());
        bindings.append(binding.value());
    }
    return bindings;
}

QList<KeyBinding> load()
{
    QByteArray text;
    switch (readBindingsFile(text)) {
    case FileState::missing:
        save(defaults());
        return defaults();
    case FileState::unreadable:
        return defaults();
    case FileState::readable:
        break;
    }
    auto bindings = decode(text);
    if (!bindings) {
        platform::log(QStringLiteral("bindings.json lỗi (") + bindings.error() + QStringLiteral("), dùng mặc định"));
        return defaults();
    }
    return bindings.value();
}

bool save(const QList<KeyBinding> &bindings)
{
    platform::ensureConfigFolder();
    // A file we could not decode is the user's only copy of their shortcuts: keep it aside first.
    if (!json::keepIfUndecodable(bindingsURL(), [](const QByteArray &text) { return decode(text).has_value(); }))
        return false;
    return platform::writeFileAtomically(bindingsURL(), encode(bindings), platform::ownerWriteAllRead);
}

} // namespace Config
