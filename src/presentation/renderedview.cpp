/*
 * Shows rendered documents in a web view that loads nothing but the current page by navigation.
 * setContent() asks the renderer for a document, and showDocument() stores the result in the
 * scheme handler under a new URL, tells the page that URL and loads it. The load then passes
 * through acceptNavigationRequest() and requestStarted(), which both compare against that URL.
 */
#include "presentation/renderedview.h"

#include "presentation/renderer.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace presentation {
namespace {

// setHtml() goes through a data URL, which the engine refuses above 2 MB; our scheme has no such limit.
const QByteArray pageScheme = QByteArrayLiteral("tavrenix-page");

} // namespace

/// Serves the one current document under its page URL.
class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void setPage(const QUrl &url, const QByteArray &document)
    {
        m_url = url;
        m_document = document;
    }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        // Just the latest document is kept, so a late request for an earlier page number fails
        // here instead of getting the wrong text.
        if (job->requestUrl() != m_url) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        // The job is the buffer's parent, so the data lives as long as the request and is freed
        // with it.
        auto *buffer = new QBuffer(job);
        buffer->setData(m_document);
        job->reply(QByteArrayLiteral("text/html"), buffer);
    }

private:
    QUrl m_url;
    QByteArray m_document;
};

/// Allows no navigation but the loading of our own page.
class RenderedPage final : public QWebEnginePage {
public:
    RenderedPage(QWebEngineProfile *profile, RenderedView *view, RenderedView::Opener opener)
        : QWebEnginePage(profile, view), m_view(view), m_opener(std::move(opener)) {}

    QUrl pageUrl;
    bool external = false;

protected:
    // Refuses everything but the load started by showDocument(). With external content allowed, a
    // clicked https link goes to the opener, and the signal is still emitted and the navigation
    // still cancelled; an ftp link is cancelled without being opened.
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (isMainFrame && url == pageUrl && type != NavigationTypeLinkClicked)
            return true;
        const QString scheme = url.scheme().toLower();
        if (external && type == NavigationTypeLinkClicked
            && (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")))
            m_opener(url);
        emit m_view->navigationRefused(url);
        return false;
    }

private:
    RenderedView *m_view;
    RenderedView::Opener m_opener;
};

void RenderedView::registerUrlScheme()
{
    QWebEngineUrlScheme scheme(pageScheme);
    // Path syntax means a URL without a host, which matches the "scheme:page-1" form built in
    // showDocument().
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);
}

RenderedView::RenderedView(Renderer &renderer, QWidget *parent, Opener openExternally)
    : QWidget(parent), m_renderer(renderer)
{
    if (!openExternally)
        openExternally = [](const QUrl &url) { QDesktopServices::openUrl(url); };
    // A profile without a storage name is off the record: nothing is written to disk.
    auto *profile = new QWebEngineProfile(this);
    QWebEngineSettings *settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    m_scheme = new PageSchemeHandler(this);
    profile->installUrlSchemeHandler(pageScheme, m_scheme);

    m_page = new RenderedPage(profile, this, std::move(openExternally));
    // The page paints its own background.
    m_page->setBackgroundColor(Qt::transparent);
    m_view = new QWebEngineView(this);
    m_view->setPage(m_page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

RenderedView::~RenderedView()
{
    // The page must go before its profile.
    delete m_view;
    // The page and the profile are both children of this widget, and QObject deletes children in
    // the order they were added. The profile was added first, so leaving this to the base class
    // would reverse the needed order.
    delete m_page;
}

void RenderedView::setContent(const QString &text, const RenderMode &mode, bool external)
{
    // Set ahead of the early return and the rendering, so link clicks follow the new value at
    // once, even on the page still on display.
    m_page->external = external;
    Request request{text, mode, external};
    if (m_request == request)
        return;
    m_request = request;
    m_renderer.page(text, mode, external, this, [this, request](const QString &document, bool hasExternal) {
        // Rendering is asynchronous. If text B is set while A is being rendered, A's result finds
        // B in m_request and is dropped.
        if (m_request != request)
            return;
        showDocument(document);
        emit blocked(hasExternal && !request.external);
    });
}

void RenderedView::showDocument(const QString &document)
{
    // The number goes up before use, so the first page is "page-1". A fresh URL for each document
    // makes the load a new navigation even when the content is similar.
    const QUrl url(QString::fromLatin1(pageScheme) + QStringLiteral(":page-") + QString::number(++m_pageNumber));
    m_scheme->setPage(url, document.toUtf8());
    // Must be set before load(), because acceptNavigationRequest() checks the load against it.
    m_page->pageUrl = url;
    m_page->load(url);
}

} // namespace presentation
