/*
 * Exercises a RenderedView inside a live web engine page, checking what it shows, what it fetches
 * and where clicks lead. The fixture shows the view at a fixed size, and its helpers set content,
 * wait for a successful load, read the page back as text or click until something happens. A small
 * local HTTP server counts image requests, so that blocked content can be proved by a count of
 * zero. The results come in asynchronously, so spies are created before the action they observe
 * and conditions are polled with waitFor.
 */
#include "presentation/renderedview.h"
#include "presentation/renderer.h"
#include "support/waitfor.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>

using namespace presentation;
using namespace std::chrono_literals;

namespace {

/// Answers every request on 127.0.0.1 with a tiny image and counts them.
class ImageServer : public QTcpServer {
public:
    ImageServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may cover several queued connections, so the queue is
            // drained until it returns null.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // The blank line ends the request headers. Until it is seen nothing is counted
                    // or answered.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    const QByteArray gif = QByteArray::fromBase64("R0lGODlhAQABAAAAACwAAAAAAQABAAA=");
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(gif.size()) + "\r\n\r\n" + gif);
                    // Closes only after the pending bytes are written, which agrees with the
                    // "Connection: close" header sent above.
                    socket->disconnectFromHost();
                });
                // Sockets belong to the server and would otherwise pile up until it is destroyed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one and the test has to ask serverPort()
        // for it.
        listen(QHostAddress::LocalHost);
    }
    int requests = 0;
};

class RenderedViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed size gives clickUntil a real area whose middle it can hit.
        view.resize(600, 400);
        view.show();
    }

    /// Sets the content and waits for the page that it produces to finish loading. (Refused navigations
    /// report a failed load of their own, which is not the one awaited.)
    bool showAndLoad(const QString &text, const RenderMode &mode, bool external)
    {
        // The spy must exist before setContent, or a load that finishes quickly would be missed
        // and the wait would run to its limit.
        QSignalSpy loaded(view.webView(), &QWebEngineView::loadFinished);
        view.setContent(text, mode, external);
        return waitFor([&] {
            // Looks through all the recorded signals rather than the last one, because a failed
            // load may come before or after the successful one.
            return std::any_of(loaded.cbegin(), loaded.cend(), [](const QList<QVariant> &args) {
                return args.at(0).toBool();
            });
        }, 60s);
    }

    // The page hands its text to a callback later, so the call is turned into a blocking one here.
    // A timeout yields an empty string, which fails the caller's comparison.
    QString pageText()
    {
        std::optional<QString> text;
        view.webView()->page()->toPlainText([&](const QString &t) { text = t; });
        waitFor([&] { return text.has_value(); });
        return text.value_or(QString());
    }

    /// Clicks the middle of the page until `condition` holds (the first clicks may land before the first paint).
    bool clickUntil(const std::function<bool()> &condition)
    {
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            // Mouse events have to go to the focus proxy, the inner widget that takes the input
            // for the web view. It is looked up again on each round in case it was replaced.
            QWidget *target = view.webView()->focusProxy();
            QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
            // Each click gets half a second to take effect before the next. More than one click
            // may therefore count, which is why callers test for "not empty" and read the first
            // entry instead of an exact number.
            if (waitFor(condition, 500ms))
                return true;
        }
        return false;
    }

    // The view is built from the renderer and its callback appends to `opened`, so both are
    // declared before it: members are constructed in this order and destroyed in reverse.
    Renderer renderer{QStringLiteral(TVX_RESOURCES_DIR)};
    QList<QUrl> opened;
    RenderedView view{renderer, nullptr, [this](const QUrl &url) { opened << url; }};
};

TEST_F(RenderedViewTest, ExternalImagesLoadOnlyOnceAllowed)
{
    ImageServer server;
    ASSERT_TRUE(server.isListening());
    const QString text = QStringLiteral("Picture: ![x](http://127.0.0.1:%1/a.gif)").arg(server.serverPort());
    QSignalSpy blocked(&view, &RenderedView::blocked);

    ASSERT_TRUE(showAndLoad(text, RenderMode::markdown(), false));
    EXPECT_EQ(server.requests, 0);
    ASSERT_EQ(blocked.count(), 1);
    EXPECT_TRUE(blocked.last().at(0).toBool());

    // The text is the same as before and only the permission differs, so this also shows that a
    // changed permission alone renders again.
    ASSERT_TRUE(showAndLoad(text, RenderMode::markdown(), true));
    EXPECT_TRUE(waitFor([&] { return server.requests == 1; }));
    ASSERT_EQ(blocked.count(), 2);
    EXPECT_FALSE(blocked.last().at(0).toBool());
}

TEST_F(RenderedViewTest, PageScriptsNeverRun)
{
    // The title is the witness: either script would replace "static". External content is allowed
    // here, so the scripts stay off even under the wider permission.
    ASSERT_TRUE(showAndLoad(QStringLiteral("<title>static</title><p>body</p>"
                                           "<script>document.title = 'script ran'</script>"
                                           "<img src=\"data:,\" onerror=\"document.title = 'handler ran'\">"),
                            RenderMode::html(), true));
    EXPECT_EQ(view.webView()->title(), QStringLiteral("static"));
}

TEST_F(RenderedViewTest, ClickedLinkNeverNavigatesAndOpensOutsideOnlyWhenAllowed)
{
    // The link is stretched over the whole viewport, so a click in the middle is sure to hit it.
    const QString page = QStringLiteral(
        "<a href=\"https://example.com/next\" style=\"position:fixed;inset:0;display:block\">link</a>");
    QSignalSpy refused(&view, &RenderedView::navigationRefused);

    ASSERT_TRUE(showAndLoad(page, RenderMode::html(), false));
    // Taken after the load, to prove that the click left the page where it was.
    const QUrl pageUrl = view.webView()->url();
    ASSERT_TRUE(clickUntil([&] { return !refused.isEmpty(); }));
    EXPECT_EQ(refused.first().at(0).toUrl(), QUrl(QStringLiteral("https://example.com/next")));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(view.webView()->url(), pageUrl);

    ASSERT_TRUE(showAndLoad(page, RenderMode::html(), true));
    const QUrl allowedPageUrl = view.webView()->url();
    ASSERT_TRUE(clickUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("https://example.com/next")));
    EXPECT_EQ(view.webView()->url(), allowedPageUrl);
}

// The filler is 5 bytes repeated 500000 times, 2500000 bytes in all, against a bound of 2097152.
TEST_F(RenderedViewTest, PageOverTwoMegabytesRenders)
{
    // Most of the bulk is hidden, which keeps layout cheap; the document itself is what must get through.
    const QString text = QStringLiteral("<p>first</p><div hidden>") + QStringLiteral("word ").repeated(500000)
        + QStringLiteral("</div><p>last marker</p>");
    ASSERT_GT(text.toUtf8().size(), 2 * 1024 * 1024);
    ASSERT_TRUE(showAndLoad(text, RenderMode::html(), false));
    EXPECT_EQ(pageText(), QStringLiteral("first\n\nlast marker"));
}

TEST_F(RenderedViewTest, OnlyTheNewestContentIsShownAndRepeatsRenderNothing)
{
    QSignalSpy blocked(&view, &RenderedView::blocked);
    // There is no wait after this call, so the next content replaces it while it is still in
    // progress. The single `blocked` signal below shows that the older text never reported.
    view.setContent(QStringLiteral("older"), RenderMode::markdown(), false);
    ASSERT_TRUE(showAndLoad(QStringLiteral("newer"), RenderMode::markdown(), false));
    EXPECT_EQ(pageText(), QStringLiteral("newer"));
    EXPECT_EQ(blocked.count(), 1);

    // Had this repeat rendered, it would have added a signal of its own and the count below could
    // reach 3: one for "newer", one for the repeat and one for "newest".
    view.setContent(QStringLiteral("newer"), RenderMode::markdown(), false);
    ASSERT_TRUE(showAndLoad(QStringLiteral("newest"), RenderMode::markdown(), false));
    EXPECT_EQ(blocked.count(), 2) << "the repeated content rendered nothing";
}

} // namespace
