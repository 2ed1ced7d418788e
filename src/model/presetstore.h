#pragma once

#include "platform/result.h"
#include "preset.h"
#include "profession.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

/// The preset list in use and its file presets.json. The application owns one; main thread only.
class PresetStore {
public:
    /// A larger presets.json is not read.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    /// Holds the default list until the first load().
    PresetStore();

    /// presets.json in the configuration folder.
    static QString url();

    /// The list in use; replaced only by load().
    const QList<Preset> &all() const { return m_all; }

    /// Reads presets.json into all(). A missing file or an empty list gives the default list, written at
    /// once; a file that cannot be read, is too large or cannot be decoded gives the default list for this
    /// run and stays untouched (logged, and the user's message put in `notLoaded`).
    void load(QString *notLoaded = nullptr);

    /// Writes `presets` to presets.json atomically; all() is unchanged. A file there that does not decode
    /// is first kept as "presets.json.broken". Failure when nothing could be written.
    static Status save(const QList<Preset> &presets);

    /// Leader key (macOS key code) to preset id (`ChordKeys::table`): the first character of each chord; the first preset
    /// in list order keeps a key that several name.
    QMap<quint16, QString> chordTable() const;

    /// The first preset of all() with exactly this id.
    std::optional<Preset> byID(const QString &id) const;

    /// The default list: fix, to-vi, concise, formal, reply, amount-in-words, built anew in the resolved language.
    static QList<Preset> defaults();
    /// The core three followed by the profession's own three.
    static QList<Preset> seed(Profession::Value profession);
    /// True while `presets` is still some profession's seeded list, names aside.
    static bool isSeed(const QList<Preset> &presets);

private:
    QList<Preset> m_all;
};
