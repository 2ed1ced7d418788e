/*
 * Opens real result windows the way the app does, by calling show() with a title, provider, text
 * and elapsed time, then checks the widgets, the window state, the page text and the clipboard.
 * Widgets are found by object name below the window, and clicks go through the same controls a
 * user would press. State is read straight after a click or show(), but page content and the
 * external bar arrive later, so those checks wait while the event loop runs. The language is
 * shared by the whole process, so it is set again before each test.
 */
#include "design/buttons.h"
#include "design/controls.h"
#include "model/language.h"
#include "presentation/renderedview.h"
#include "presentation/resultwindow.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

using namespace presentation;
using namespace std::chrono_literals;

namespace {

class ResultWindowTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The window member already exists here, since gtest constructs the fixture before SetUp.
        // The language is therefore set before the first show(), and the English labels and counts
        // below depend on that.
        Language::setResolved(Language::english);
    }

    // Searches all descendants and gives null when none has both this name and this type.
    // visible() handles the null, while the other callers use the result at once, so the name must
    // exist.
    template <class T>
    T *find(const QString &name) const { return window.window()->findChild<T *>(name); }
    bool visible(const QString &name) const
    {
        QWidget *widget = find<QWidget>(name);
        // isVisibleTo leaves the window's own visibility out, so the answer is about the widget
        // and the parents between it and the window.
        return widget && widget->isVisibleTo(window.window());
    }
    // Index 0 is the source view and index 1 the rendered one; the switch reports them as
    // selection false and true.
    void clickSegment(int index)
    {
        auto *control = find<design::Segmented>(QStringLiteral("modeSwitch"));
        QTest::mouseClick(control, Qt::LeftButton, {}, control->itemRect(index).center().toPoint());
    }
    /// Waits until the page on display holds `text`, asking the page again only once it has answered.
    bool pageShows(const QString &text)
    {
        QWebEnginePage *page = window.window()->findChild<RenderedView *>()->webView()->page();
        struct Answer {
            bool pending = false;
            QString text;
        };
        // Shared with the callback, because toPlainText answers later and that may be after a
        // timeout has ended this call. A plain local would be gone by then.
        auto answer = std::make_shared<Answer>();
        return waitFor([&] {
            if (answer->text.contains(text))
                return true;
            // waitFor checks this condition on each turn of the loop, so without the flag queries
            // would pile up while one is still running.
            if (!answer->pending) {
                answer->pending = true;
                // Stores the text and clears the flag in one step. If the page was still loading
                // and the text is missing, the next turn asks again.
                page->toPlainText([answer](const QString &shown) { *answer = {false, shown}; });
            }
            return false;
        }, 60s);
    }

    ResultWindow window{QStringLiteral(TVX_RESOURCES_DIR)};
};

TEST_F(ResultWindowTest, HtmlOpensRenderedAndSwitchesToHighlightedSource)
{
    window.show(QStringLiteral("Page"), QStringLiteral("Claude"), QStringLiteral("<p>Hello <b>there</b></p>"), 42);
    EXPECT_TRUE(window.window()->isVisible());
    EXPECT_TRUE(visible(QStringLiteral("modeSwitch")));
    EXPECT_FALSE(visible(QStringLiteral("kindLabel")));
    EXPECT_EQ(find<design::Segmented>(QStringLiteral("modeSwitch"))->selection(), QVariant(true));
    EXPECT_EQ(window.state().mode(), RenderMode::html());
    // The page's plain text has no tags, so finding the words joined like this shows that the
    // markup was rendered. In the source view further down, the tags themselves are part of the
    // page's text.
    EXPECT_TRUE(pageShows(QStringLiteral("Hello there")));

    clickSegment(0);
    EXPECT_FALSE(window.state().preview());
    EXPECT_EQ(window.state().mode(), RenderMode::code(QStringLiteral("xml")));
    EXPECT_TRUE(pageShows(QStringLiteral("<p>Hello <b>there</b></p>")));
}

TEST_F(ResultWindowTest, TextOpensAsPlainSourceAndSwitchesToMarkdown)
{
    window.show(QStringLiteral("Notes"), QStringLiteral("gpt"), QStringLiteral("# Heading\n\n*soft*"), 7);
    // Markdown marks alone do not open the preview: the text starts as plain source and the user
    // has to choose the rendered form.
    EXPECT_EQ(find<design::Segmented>(QStringLiteral("modeSwitch"))->selection(), QVariant(false));
    EXPECT_EQ(window.state().mode(), RenderMode::code(QStringLiteral("plaintext")));
    EXPECT_TRUE(pageShows(QStringLiteral("# Heading")));

    clickSegment(1);
    EXPECT_EQ(window.state().mode(), RenderMode::markdown());
    EXPECT_TRUE(pageShows(QStringLiteral("Heading\n")));
}

TEST_F(ResultWindowTest, CodeKindsShowTheirLabelAndNoSwitch)
{
    // The title gives no hint of the kind, so the JSON label must come from the text itself.
    window.show(QStringLiteral("Data"), QStringLiteral("x"), QStringLiteral("{\"a\": 1}"), 1);
    EXPECT_TRUE(visible(QStringLiteral("kindLabel")));
    EXPECT_EQ(find<QLabel>(QStringLiteral("kindLabel"))->text(), QStringLiteral("JSON"));
    EXPECT_FALSE(visible(QStringLiteral("modeSwitch")));
}

TEST_F(ResultWindowTest, ExternalBarShowsUntilAllowedAndReturnsForTheNextText)
{
    // The .invalid domain is reserved and does not resolve, so the test needs no network and loads
    // no real picture.
    const QString page = QStringLiteral("<p>Logo <img src=\"https://example.invalid/logo.png\"></p>");
    window.show(QStringLiteral("Page"), QStringLiteral("x"), page, 1);
    ASSERT_TRUE(waitFor([&] { return visible(QStringLiteral("externalBar")); }, 60s));

    find<design::GhostButton>(QStringLiteral("showExternal"))->click();
    EXPECT_TRUE(window.state().external());
    EXPECT_TRUE(waitFor([&] { return !visible(QStringLiteral("externalBar")); }, 60s));

    // The extra space makes this a different text with the same picture, so the permission given
    // for the first text must not carry over.
    window.show(QStringLiteral("Again"), QStringLiteral("x"), page + QStringLiteral(" "), 1);
    EXPECT_FALSE(window.state().external());
    EXPECT_TRUE(waitFor([&] { return visible(QStringLiteral("externalBar")); }, 60s));
}

TEST_F(ResultWindowTest, CopyAllLeavesExactlyThePlainTextAndCloses)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const QString text = QStringLiteral("Xin chào 👋🏽\nline two");
    window.show(QStringLiteral("T"), QStringLiteral("p"), text, 3);
    find<design::PillButton>(QStringLiteral("copyAll"))->click();
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->text(), text);
    // Comparing the whole list of formats also catches an extra one, such as HTML, placed beside
    // the plain text.
    EXPECT_EQ(data->formats(), QStringList({QStringLiteral("text/plain")}));
    EXPECT_FALSE(window.window()->isVisible());
}

TEST_F(ResultWindowTest, EscapeClosesWithoutCopying)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("result"), 3);
    window.window()->activateWindow();
    // Activation is asynchronous, and the key press below should reach a window that really has
    // the focus.
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == window.window(); }));
    // The key goes where a user's key press would go, and to the window itself when no widget
    // holds the focus.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.window(), Qt::Key_Escape);
    EXPECT_FALSE(window.window()->isVisible());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(ResultWindowTest, CountsCharactersInTheInterfaceLanguage)
{
    window.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("é"), 3);
    EXPECT_EQ(find<QLabel>(QStringLiteral("charCount"))->text(), QStringLiteral("1 character"));
    Language::setResolved(Language::vietnamese);
    // Three emoji joined into one family count as a single character, and the exclamation mark
    // makes 2, although the string holds 9 UTF-16 units.
    window.show(QStringLiteral("T"), QStringLiteral("p"), QStringLiteral("👨‍👩‍👧!"), 3);
    EXPECT_EQ(find<QLabel>(QStringLiteral("charCount"))->text(), QStringLiteral("2 ký tự"));
    Language::setResolved(Language::english);
}

TEST_F(ResultWindowTest, NewShowReplacesEverythingAndCentresAgain)
{
    window.show(QStringLiteral("First"), QStringLiteral("p"), QStringLiteral("<p>x</p>"), 3);
    // Switching to source and moving to the corner gives the second show() something to undo: it
    // must return to the preview and to the centre.
    clickSegment(0);
    window.window()->move(0, 0);
    window.show(QStringLiteral("Second"), QStringLiteral("q"), QStringLiteral("<p>y</p>"), 4);
    EXPECT_TRUE(window.state().preview());
    EXPECT_EQ(window.state().title(), QStringLiteral("Second"));
    const QPoint centre = window.window()->screen()->availableGeometry().center();
    // Integer rectangles round their centre, which can put each axis one pixel off, so a sum of 2
    // is allowed.
    EXPECT_LE((window.window()->frameGeometry().center() - centre).manhattanLength(), 2);
}

} // namespace
