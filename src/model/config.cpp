/*
 * Moves the list of key bindings between memory and its JSON file. load() reads the file and
 * passes its bytes to decode(), falling back to defaults() when either step fails; save() goes the
 * other way through encode(). decode() is also the test save() applies to the file it is about to
 * replace, so both agree on which files are readable.
 */
#include "model/config.h"

#include "model/jsonwriter.h"
#include "platform/atomicfile.h"
#include "platform/configfolder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace Config {
namespace {

// Ids of terminal applications, where a double-tapped Alt belongs to the shell.
const QStringList terminalApplications = {
    "org.gnome.Terminal", "gnome-terminal-server", "org.kde.konsole", "konsole", "xterm", "XTerm", "kitty",
    "Alacritty", "org.wezfurlong.wezterm", "terminator", "tilix", "com.gexperts.Tilix", "xfce4-terminal", "foot"};

// Far larger than any list of shortcuts; a larger file is not read.
constexpr qint64 maxFileSize = 1024 * 1024;

} // namespace

QString bindingsURL()
{
    return platform::configFile(QStringLiteral("bindings.json"));
}

// Built on the first call and kept for the life of the program, so the reference stays valid. It
// reads `terminalApplications`, so it must not be called while globals of other files are still
// being initialised.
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

// All or nothing: one bad element fails the whole list, so no binding is dropped silently. An
// empty array is valid and gives an empty list, not the defaults.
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
    // The index in the error message counts from 0.
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto binding = KeyBinding::fromJson(array.at(i));
        if (!binding)
            return Result<QList<KeyBinding>>::failure(QStringLiteral("phần tử ") + QString::number(i) + QStringLiteral(": ")
                                                      + binding.error());
        bindings.append(binding.value());
    }
    return bindings;
}

QList<KeyBinding> load(QString *notLoaded)
{
    const json::Document document = json::readDocument(bindingsURL(), maxFileSize);
    if (document.state == json::Document::State::missing) {
        // The result is ignored on purpose of use: the defaults apply to this run even if writing
        // them fails.
        save(defaults());
        return defaults();
    }
    // Stays empty when the file could not be read at all; only a decoding failure adds a detail.
    QString detail;
    if (document.state == json::Document::State::read) {
        auto bindings = decode(document.bytes);
        if (bindings)
            return bindings.value();
        detail = bindings.error();
    }
    const QString message = json::reportNotLoaded(bindingsURL(), detail);
    if (notLoaded)
        *notLoaded = message;
    return defaults();
}

bool save(const QList<KeyBinding> &bindings)
{
    // The folder has to exist before anything can be written into it.
    platform::ensureConfigFolder();
    // A file we could not decode is the user's only copy of their shortcuts: keep it aside first.
    if (!json::keepIfUndecodable(
            bindingsURL(), [](const QByteArray &text) { return decode(text).has_value(); }, maxFileSize))
        return false;
    return platform::writeFileAtomically(bindingsURL(), encode(bindings), platform::ownerWriteAllRead);
}

} // namespace Config
