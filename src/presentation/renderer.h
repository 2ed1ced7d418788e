#pragma once

#include "presentation/rendermode.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <functional>
#include <optional>

namespace presentation {

/// Turns a result text into one self-contained HTML page: highlighted code with foldable blocks,
/// Markdown, or HTML, always under a strict content-security policy. highlight.js and marked run in one
/// JavaScriptCore context, loaded once and used only on the render thread ("app.tavrenix.render").
/// Without the libraries, pages show the escaped text.
class Renderer final : public QObject {
    Q_OBJECT

public:
    /// The folder holding "highlight.min.js" and "marked.min.js": the executable's folder when they are
    /// there, otherwise the build's resources folder.
    static QString defaultScriptsFolder();

    /// Starts the render thread; the libraries are read from `scriptsFolder` on first use.
    explicit Renderer(const QString &scriptsFolder = defaultScriptsFolder(), QObject *parent = nullptr);
    ~Renderer() override;

    using Done = std::function<void(const QString &document, bool hasExternal)>;
    /// Renders on the render thread and calls `done` on `receiver`'s thread; dropped when `receiver` is gone.
    /// `external` widens the page's policy to images, styles and fonts from the network.
    void page(const QString &text, const RenderMode &mode, bool external, QObject *receiver, Done done);

    // The pure steps, exposed for the page shell and for tests. Any thread.

    /// The whole document around a body fragment.
    static QString shell(const QString &body, const RenderMode &mode, bool external);
    /// Highlighted HTML cut at line feeds into lines that each close and reopen the spans open across them.
    static QStringList splitLines(const QString &highlighted);
    /// Nested open <details> blocks following the indentation of `raw` (or TOML tables); nothing when no
    /// line opens a block or the lines of `highlighted` and `raw` do not correspond.
    static std::optional<QString> folded(const QString &highlighted, const QString &raw, bool toml);
    /// True when a body refers to images, styles or links on the network.
    static bool hasExternalReference(const QString &body);
    /// "&", "<" and ">" escaped; quotes left alone.
    static QString escaped(const QString &text);

private:
    class Engine;

    QThread m_thread;
    Engine *m_engine;  // lives on m_thread, deleted there when it finishes
};

} // namespace presentation
