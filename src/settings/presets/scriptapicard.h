#pragma once

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

namespace platform {
class Clipboard;
}

namespace settings {

class MiniButton;

/// The script API card: first an intro whose one button copies a ready-made prompt for an outside AI
/// assistant, then, on request, the whole API as a page to read and select from, with the same copy
/// button. It only reads and copies; it changes no setting.
class ScriptAPICard : public QWidget {
    Q_OBJECT
public:
    /// Without a clipboard the copy buttons do nothing.
    explicit ScriptAPICard(platform::Clipboard *clipboard, QWidget *parent = nullptr);

    /// Puts the prompt on the clipboard; both copy buttons read "Copied" for two seconds.
    void copyPrompt();
    /// Shows the reference face (there is no way back).
    void showReference();

    bool isReading() const;
    bool isCopied() const { return m_copied.isActive(); }
    QAbstractButton *introCopyButton() const { return m_introCopy; }
    MiniButton *referenceCopyButton() const { return m_referenceCopy; }
    QAbstractButton *readingLink() const { return m_readingLink; }

private:
    QWidget *buildIntro();
    QWidget *buildReference();
    void refreshButtons();

    platform::Clipboard *m_clipboard;
    QWidget *m_intro = nullptr;
    QWidget *m_reference = nullptr;
    QAbstractButton *m_introCopy = nullptr;
    MiniButton *m_referenceCopy = nullptr;
    QAbstractButton *m_readingLink = nullptr;
    QTimer m_copied;
};

} // namespace settings
