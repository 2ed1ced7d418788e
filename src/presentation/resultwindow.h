#pragma once

#include "presentation/contentkind.h"
#include "presentation/rendermode.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace presentation {

class Renderer;

/// What the result window shows. Main thread.
class ResultState final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    QString title() const { return m_title; }
    QString provider() const { return m_provider; }
    qint64 elapsedMs() const { return m_elapsedMs; }
    QString text() const { return m_text; }
    ContentKind kind() const { return m_kind; }
    /// True: HTML and Markdown are shown rendered; false: their source.
    bool preview() const { return m_preview; }
    /// The user allowed external images and links for the text on display.
    bool external() const { return m_external; }
    /// The page refers to external content that is being withheld.
    bool blocked() const { return m_blocked; }

    /// How the page is rendered, from the kind and `preview`.
    RenderMode mode() const;

    /// Takes a new result: detects its kind, opens HTML rendered and everything else as source, and
    /// withdraws the permission for external content.
    void setResult(const QString &title, const QString &provider, const QString &text, qint64 elapsedMs);
    void setPreview(bool preview);
    void setExternal(bool external);
    void setBlocked(bool blocked);

signals:
    void changed();

private:
    QString m_title;
    QString m_provider;
    qint64 m_elapsedMs = 0;
    QString m_text;
    ContentKind m_kind = ContentKind::plain;
    bool m_preview = false;
    bool m_external = false;
    bool m_blocked = false;
};

/// The one window that shows a result text rendered or highlighted, with a switch between page and source,
/// the offer to load external content, the character count, Close and Copy all. Created on first show, kept
/// (hidden when closed) for the life of the object. Main thread only.
class ResultWindow final : public QObject {
    Q_OBJECT

public:
    /// Renders with the highlight.js and marked found in `scriptsFolder`.
    explicit ResultWindow(const QString &scriptsFolder);
    ~ResultWindow() override;

    /// Shows `text` in place of whatever the window showed, centred on the screen under the pointer, in front.
    void show(const QString &title, const QString &provider, const QString &text, qint64 elapsedMs);

    ResultState &state() { return m_state; }
    /// The window; null until the first show.
    QWidget *window() const { return m_window; }

    /// Puts the text on the clipboard for "Copy all"; by default this process's clipboard.
    std::function<void(const QString &text)> copyText;

signals:
    /// The window was closed (its close button, Close, Escape or Copy all).
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *ensureWindow();

    ResultState m_state;
    QString m_scriptsFolder;
    std::unique_ptr<Renderer> m_renderer;
    QWidget *m_window = nullptr;
};

} // namespace presentation
