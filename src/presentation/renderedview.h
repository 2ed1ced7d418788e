#pragma once

#include "presentation/rendermode.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QWebEngineView;

namespace presentation {

class RenderedPage;
class PageSchemeHandler;
class Renderer;

/// Shows the renderer's page for a text in a locked-down web view: an off-the-record profile, no
/// JavaScript, no navigation away from the page. Links open in the default application only while
/// external content is allowed. Pages are served through our own URL scheme, so size is no limit.
/// Main thread only; the web engine starts with the first view, so create it on first use.
class RenderedView final : public QWidget {
    Q_OBJECT

public:
    using Opener = std::function<void(const QUrl &)>;

    /// Makes the page scheme known to the web engine; call once in main() before QApplication exists.
    static void registerUrlScheme();

    /// `openExternally` opens an allowed link outside (the desktop's default application by default).
    explicit RenderedView(Renderer &renderer, QWidget *parent = nullptr, Opener openExternally = {});
    ~RenderedView() override;

    /// Shows `text` rendered in `mode`; renders again only when one of the three values changed. A page
    /// that arrives after a newer call is dropped.
    void setContent(const QString &text, const RenderMode &mode, bool external);

    QWebEngineView *webView() const { return m_view; }

signals:
    /// After each page is shown: true when it refers to external content that is being withheld.
    void blocked(bool blocked);
    /// A navigation other than our own page was cancelled (a clicked link, a redirect, a form).
    void navigationRefused(const QUrl &url);

private:
    struct Request {
        QString text;
        RenderMode mode;
        bool external = false;
        bool operator==(const Request &) const = default;
    };

    void showDocument(const QString &document);

    Renderer &m_renderer;
    PageSchemeHandler *m_scheme;
    RenderedPage *m_page;
    QWebEngineView *m_view;
    std::optional<Request> m_request;
    quint64 m_pageNumber = 0;
};

} // namespace presentation
