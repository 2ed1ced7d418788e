#pragma once

#include "input/capabilitystore.h"
#include "input/clipboardrestore.h"
#include "input/textaccess.h"
#include "platform/fake/fakeaccessibility.h"
#include "platform/fake/fakeclipboard.h"
#include "platform/fake/fakefrontmostapp.h"
#include "platform/fake/fakemodifierstate.h"
#include "platform/keysender.h"
#include "support/temphome.h"

#include <QMutex>
#include <QStringList>

#include <functional>

/// Plays the target application's side of Ctrl+C and Ctrl+V, and logs every chord.
class ScriptedKeySender final : public platform::KeySender {
public:
    std::function<void(quint16 keyCode)> onChord;
    bool refuses = false;

    bool postChord(quint16 keyCode, quint64 modifierFlags) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_chords << QStringLiteral("%1/%2").arg(keyCode).arg(modifierFlags, 0, 16);
        }
        if (refuses)
            return false;
        if (onChord)
            onChord(keyCode);
        return true;
    }
    QStringList chords()
    {
        QMutexLocker lock(&m_mutex);
        return m_chords;
    }

private:
    QMutex m_mutex;
    QStringList m_chords;
};

inline const QString ctrlC = QStringLiteral("8/40000");
inline const QString ctrlV = QStringLiteral("9/40000");

/// Text access wired to fakes, with short waits, English texts and a store in a temporary home.
class TextAccessTest : public TempHomeTest {
public: // the case tables arrange the fakes
    void SetUp() override;
    void TearDown() override;

    platform::FakeAccessibility ax;
    platform::FakeClipboard clipboard;
    ScriptedKeySender keys;
    platform::FakeModifierState modifiers;
    platform::FakeFrontmostApp frontmost;
    std::unique_ptr<input::CapabilityStore> store;
    std::unique_ptr<input::ClipboardRestore> restore;
    std::unique_ptr<input::TextAccessServices> services;
};
