/*
 * Stores the keys of all accounts in one encrypted file, under a cipher key derived from the
 * machine's id. Each lookup through key or masked goes to keys, which reads, decrypts and parses
 * the whole file again, so a change is seen at the next call. setKey reads the same map, changes
 * one entry, then seals and replaces the whole file. An empty cipher key means there was no
 * machine id; reads then give nothing and setKey fails.
 */
#include "secrets.h"

#include "platform/atomicfile.h"
#include "platform/configfolder.h"
#include "platform/log.h"
#include "platform/machinecrypto.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <map>

namespace {

// Changing this label makes every existing secrets file unreadable.
constexpr char salt[] = "app.tavrenix.secrets";
// sizeof counts the terminating zero, so the 20-character label has size 21. An edit that changes
// the length stops the build; one that keeps it does not.
static_assert(sizeof(salt) - 1 == 20);

using KeyMap = std::map<QString, QString>;

// One value that is not a string rejects the whole map, so setKey moves such a file aside rather
// than rewriting it without that entry.
std::optional<KeyMap> decodeMap(const QByteArray &plaintext)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(plaintext, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    KeyMap map;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        map.emplace(it.key(), it.value().toString());
    }
    return map;
}

bool fail(const QString &reason)
{
    platform::log(QStringLiteral("không ghi được secrets: ") + reason);
    return false;
}

// Moves an unopenable secrets file to the first free "secrets.unreadable[.N]" so that no key in it is lost.
bool moveAside(const QString &path)
{
    for (int n = 1;; ++n) {
        // The first try is "secrets.unreadable", the second "secrets.unreadable.2".
        const QString target = path + QStringLiteral(".unreadable") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (QFile::exists(target))
            continue;
        // QFile::rename does not overwrite, so a target created since the test makes this fail and
        // keeps the earlier copy.
        if (!QFile::rename(path, target))
            return false;
        platform::log(QStringLiteral("secrets không mở được trên máy này, đã chuyển sang ") + target);
        return true;
    }
}

} // namespace

Secrets::Secrets(const platform::MachineCrypto &crypto) : m_crypto(crypto) {}

QString Secrets::url()
{
    return platform::configFile(QStringLiteral("secrets"));
}

const QByteArray &Secrets::cipherKey() const
{
    // Runs once per object, also across threads. A missing machine id is remembered as well: the
    // key then stays empty for this object's lifetime.
    std::call_once(m_keyOnce, [this] {
        // Without a machine id the key would come from the constant label alone: no key at all is safer.
        if (const std::optional<QByteArray> id = m_crypto.machineId())
            m_cipherKey = m_crypto.hkdfSha256(*id, QByteArray(salt), 32);
    });
    return m_cipherKey;
}

std::optional<QString> Secrets::key(const QString &account) const
{
    const std::optional<KeyMap> map = keys();
    // Callers get the same nullopt for a file that could not be read and for an account that has
    // no key.
    if (!map)
        return std::nullopt;
    const auto found = map->find(account);
    return found == map->end() ? std::nullopt : std::optional(found->second);
}

QString Secrets::masked(QString text) const
{
    const std::optional<KeyMap> map = keys();
    if (!map)
        return text;
    for (const auto &[account, key] : *map) {
        // Replacing an empty string would insert the mask between all the characters of the text.
        if (key.isEmpty())
            continue;
        // Enough of it to tell which key it was, never enough to use it.
        const QString shown = key.size() >= 16 ? key.left(3) + QStringLiteral("…") + key.right(4) : QStringLiteral("…");
        // The 16-character key "abcdefghijklmnop" becomes "abc…mnop"; one of 15 characters becomes
        // just "…".
        text.replace(key, shown);
    }
    return text;
}

std::optional<Secrets::KeyMap> Secrets::keys() const
{
    QFile file(url());
    if (cipherKey().isEmpty() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QByteArray> plaintext = m_crypto.open(cipherKey(), file.readAll());
    if (!plaintext)
        return std::nullopt;
    return decodeMap(*plaintext);
}

bool Secrets::setKey(const QString &key, const QString &account)
{
    if (cipherKey().isEmpty())
        return fail(QStringLiteral("không đọc được mã máy (/etc/machine-id), không có khoá để mã hoá"));
    const QString path = url();
    KeyMap map;
    if (QFile::exists(path)) {
        QFile file(path);
        // Stays empty when the file cannot be opened, decrypted or parsed; all three lead to
        // moveAside, and the new file then starts from an empty map.
        std::optional<KeyMap> current;
        if (file.open(QIODevice::ReadOnly)) {
            if (const std::optional<QByteArray> plaintext = m_crypto.open(cipherKey(), file.readAll()))
                current = decodeMap(*plaintext);
        }
        if (current)
            map = std::move(*current);
        else if (!moveAside(path))
            return fail(QStringLiteral("file cũ không mở được và không chuyển sang chỗ khác được"));
    }
    // Stray spaces and line breaks from pasting are dropped. A key with nothing else in it removes
    // the account, and the file is still rewritten.
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        map.erase(account);
    else
        map[account] = trimmed;

    QJsonObject object;
    for (const auto &[name, value] : map)
        object.insert(name, value);
    const std::optional<QByteArray> box = m_crypto.seal(cipherKey(), QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!box)
        return fail(QStringLiteral("không mã hoá được"));
    // The folder must exist before the write, since the file is created inside it.
    platform::ensureConfigFolder();
    // Owner-only from the first byte: the temporary file gets its mode before anything is written.
    if (!platform::writeFileAtomically(path, *box, platform::ownerOnly))
        return fail(QStringLiteral("không thay được file ") + path);
    return true;
}
