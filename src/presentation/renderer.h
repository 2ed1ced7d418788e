#pragma once

#include "presentation/rendermode.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace presentation {

/// Turns a result text into one self-contained HTML page: highlighted code with foldable blocks,
/// Markdown, or HTML, always under a strict content-security policy. highlight.js and marked run in one
/// JavaScriptCore context, loaded once and used only on the render thread ("app.tavrenix.render").
/// Without the libraries, pages show the escaped text.
class Renderer final {
public:
    /// The folder holding "highlight.min.js" and "marked.min.js": the executable's folder when they are
    /// there, otherwise the build's resources folder.
    static QString defaultScriptsFolder();

    /// Starts the render thread; the libraries are read from `scriptsFolder` on first use.
    explicit Renderer(const QString &scriptsFolder = defaultScriptsFolder());
    ~Renderer();
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    using Done = std::function<void(const QString &document, bool hasExternal)>;
    /// Renders on the render thread and calls `done` on the main thread; dropped when `receiver` is gone by then.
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

    void run();

    // A plain thread without an event loop: the engine's own timers (garbage collection) must never fire
    // from a loop on it, which crashes this JavaScriptCore build.
    std::unique_ptr<Engine> m_engine;  // used on m_worker only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace presentation
