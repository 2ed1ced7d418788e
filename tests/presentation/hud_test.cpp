/*
 * Tests the HUD at two levels, plus the chime. HUDTest shows and hides a real panel, with timers
 * and fades running in real time, so it waits for the end of a fade with waitFor. HUDViewTest has
 * no panel: it puts models into a HUDState and inspects the child widgets of a HUDView by object
 * name. The chime test reads the event names recorded by a fake sound player.
 */
#include "design/drawing.h"
#include "design/keycap.h"
#include "platform/fake/fakesystemsound.h"
#include "platform/userdefaults.h"
#include "presentation/chime.h"
#include "presentation/hud.h"
#include "presentation/hudview.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QLabel>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace presentation;
using namespace std::chrono_literals;

namespace {

// Sets the title alone; tests add the optional parts they need to the returned model.
HUDModel message(const QString &title)
{
    HUDModel model;
    model.title = title;
    return model;
}

class HUDTest : public TempHomeTest {
protected:
    // Reads the flag from the native window, not from the widget, so it can be called only after a
    // show has created the panel and its window.
    bool passesClicksThrough() const
    {
        return hud.panel()->windowHandle()->flags().testFlag(Qt::WindowTransparentForInput);
    }

    HUD hud;
};

TEST_F(HUDTest, HideBeforeTheFirstShowCreatesNoPanel)
{
    hud.hide();
    // The panel is created by the first show, so hide has to cope with there being none.
    EXPECT_EQ(hud.panel(), nullptr);
    EXPECT_FALSE(hud.state().shown());
}

TEST_F(HUDTest, ShowsAtTheTopRightAndHidesItselfAfterItsTime)
{
    hud.show(message(QStringLiteral("Done")), 50ms);
    ASSERT_NE(hud.panel(), nullptr);
    EXPECT_TRUE(hud.panel()->isVisible());
    EXPECT_TRUE(hud.state().shown());
    EXPECT_EQ(hud.state().model().title, QStringLiteral("Done"));
    EXPECT_EQ(hud.panel()->width(), HUDView::cardWidth + 2 * HUDView::margin);
    const QRect area = hud.panel()->screen()->availableGeometry();
    // Both sides use QRect::right(), which is one less than x plus width, so the offset cancels
    // out and the inset is exact.
    EXPECT_EQ(hud.panel()->geometry().right(), area.right() - HUD::screenInset);
    EXPECT_EQ(hud.panel()->geometry().top(), area.top() + HUD::screenInset);
    const Qt::WindowFlags flags = hud.panel()->windowFlags();
    EXPECT_TRUE(flags.testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                | Qt::WindowDoesNotAcceptFocus));

    // The panel outlasts the 50 ms by the length of its fade, so the test polls instead of
    // sleeping for a fixed time.
    EXPECT_TRUE(waitFor([&] { return !hud.panel()->isVisible(); }));
    EXPECT_FALSE(hud.state().shown());
}

TEST_F(HUDTest, ShowWithoutTimeCancelsThePendingAutoHide)
{
    // Two seconds is long enough that this timer cannot fire before the checks below.
    hud.show(message(QStringLiteral("first")), 2s);
    EXPECT_TRUE(hud.isAutoHidePending());
    hud.show(message(QStringLiteral("second")));
    // If the old timer survived, it would hide the second message, which was meant to stay until
    // hidden.
    EXPECT_FALSE(hud.isAutoHidePending());
    EXPECT_EQ(hud.state().model().title, QStringLiteral("second"));
}

TEST_F(HUDTest, HideDuringTheFadeChangesNothingAndShowBringsTheCardBack)
{
    hud.show(message(QStringLiteral("working")));
    hud.hide();
    EXPECT_TRUE(hud.isFading());
    // shown() turns false as soon as hide is called, while the panel remains visible until the
    // fade ends. Code that needs to know whether the window is still on screen must not rely on
    // shown().
    EXPECT_FALSE(hud.state().shown());
    EXPECT_TRUE(hud.panel()->isVisible());

    hud.hide();
    EXPECT_TRUE(hud.isFading());

    hud.show(message(QStringLiteral("back")));
    // The show has to stop the running fade; if it went on, its end would hide the new message.
    EXPECT_FALSE(hud.isFading());
    EXPECT_TRUE(hud.state().shown());
    EXPECT_TRUE(hud.panel()->isVisible());

    hud.hide();
    EXPECT_TRUE(waitFor([&] { return !hud.panel()->isVisible(); }));
    EXPECT_FALSE(hud.isFading());
}

TEST_F(HUDTest, TakesClicksOnlyWithAnActionAndAClickHidesThenRunsIt)
{
    hud.show(message(QStringLiteral("no action")));
    // A fresh appearance lets clicks through once its window is exposed.
    EXPECT_TRUE(waitFor([&] { return passesClicksThrough(); }));

    int runs = 0;
    HUDModel failure = message(QStringLiteral("Key rejected"));
    failure.tone = HUDModel::Tone::failure;
    failure.action = HUDModel::Action{QStringLiteral("Open Provider"), [&] {
        // The order matters: if the action ran first, a message shown by it would be hidden by the
        // same click.
        EXPECT_TRUE(hud.isFading()) << "hidden before the action runs";
        ++runs;
    }};
    hud.show(failure);
    // The panel is already on screen here, so the flag must change within the call; there is no
    // exposure to wait for.
    EXPECT_FALSE(passesClicksThrough());

    QWidget *view = hud.panel()->findChild<HUDView *>();
    // The view is larger than the card by a margin on each side, so the click aims at the centre
    // to land on the card.
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(hud.isFading());

    hud.show(message(QStringLiteral("plain again")));
    // This show interrupts the fade of a panel that is still visible, so here too the flag is
    // expected at once.
    EXPECT_TRUE(passesClicksThrough());
}

TEST_F(HUDTest, StreamedTextDoesNotResizeThePanel)
{
    HUDModel streaming = message(QStringLiteral("Writing"));
    // A set but empty string counts as streaming, so the panel is measured with the space for that
    // text already in place.
    streaming.streaming = QString();
    hud.show(streaming);
    const QSize size = hud.panel()->size();
    hud.state().setStreaming(QStringLiteral("a long streamed answer ").repeated(40));
    // Lets pending layout work run; without it the size could look unchanged only because nothing
    // had been laid out yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(hud.panel()->size(), size);
}

TEST(Chime, PlaysTheSoundThemeEvents)
{
    platform::FakeSystemSound sound;
    Chime chime(sound);
    chime.play(Chime::Sound::success);
    chime.play(Chime::Sound::failure);
    EXPECT_EQ(sound.played, QStringList({QStringLiteral("complete"), QStringLiteral("dialog-error")}));
}

} // namespace

namespace {

// The view is never shown, so the tests ask what would be visible if it were.
class HUDViewTest : public TempHomeTest {
protected:
    bool visible(const QString &name) const
    {
        auto *widget = view.findChild<QWidget *>(name);
        // isVisible() would be false for every child of a view that is not shown, hence
        // isVisibleTo. A missing widget also counts as not visible.
        return widget && widget->isVisibleTo(&view);
    }
    // Unlike visible(), this needs the label to exist.
    QString text(const QString &name) const { return view.findChild<QLabel *>(name)->text(); }

    // Must stay above the view, which is constructed from it and destroyed before it.
    HUDState state;
    HUDView view{state};
    const QFont monospaced = design::uiFont(11, QFont::Normal, design::FontDesign::monospaced);
};

TEST_F(HUDViewTest, TitleAloneWhenThereIsNothingElse)
{
    state.setModel(message(QStringLiteral("Reading the selection")));
    EXPECT_FALSE(visible(QStringLiteral("subtitle")));
    EXPECT_FALSE(visible(QStringLiteral("streaming")));
    EXPECT_FALSE(visible(QStringLiteral("rows")));
    EXPECT_FALSE(visible(QStringLiteral("action")));
    EXPECT_NE(view.findChild<QLabel *>(QStringLiteral("streaming"))->font(), monospaced)
        << "a message that never streams loads no monospaced face";
}

TEST_F(HUDViewTest, EmptyStreamingTextShowsAnEllipsisAndTheActionItsArrow)
{
    HUDModel model = message(QStringLiteral("Writing"));
    // An empty string is not the same as no value: unset hides the label, empty shows the ellipsis
    // until text arrives.
    model.streaming = QString();
    model.action = HUDModel::Action{QStringLiteral("Open Plan"), {}};
    state.setModel(model);
    EXPECT_TRUE(visible(QStringLiteral("streaming")));
    EXPECT_EQ(text(QStringLiteral("streaming")), QStringLiteral("…"));
    EXPECT_EQ(view.findChild<QLabel *>(QStringLiteral("streaming"))->font(), monospaced);
    EXPECT_EQ(text(QStringLiteral("action")), QStringLiteral("Open Plan ›"));
}

TEST_F(HUDViewTest, DiagnosticsFollowTheRowsOnlyWithAdvancedOptions)
{
    HUDModel model = message(QStringLiteral("Failed"));
    model.rows = {{QStringLiteral("1"), QStringLiteral("first row")}};
    model.diagnostics = {{QStringLiteral("ax"), QStringLiteral("diagnostic")}};
    state.setModel(model);
    EXPECT_EQ(view.findChildren<design::Keycap *>().size(), 1) << "a one-character label is a key cap";
    // Only "first row" is a QLabel, as the label "1" became a key cap; the diagnostic is held back
    // while advanced options are off.
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("rows"))->findChildren<QLabel *>().size(), 1);

    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, true);
    // The same model is set again after the setting changes, and the rows are read only then. An
    // equal model must therefore still refresh the view.
    state.setModel(model);
    const QList<QLabel *> labels = view.findChild<QWidget *>(QStringLiteral("rows"))->findChildren<QLabel *>();
    QStringList texts;
    for (QLabel *label : labels)
        texts << label->text();
    EXPECT_EQ(texts, QStringList({QStringLiteral("first row"), QStringLiteral("ax"), QStringLiteral("diagnostic")}))
        << "the two-character label is a tag after the rows";

    model.rows.clear();
    platform::UserDefaults::setValue(platform::DefaultsKey::showAdvanced, false);
    state.setModel(model);
    // The model still holds a diagnostic, but with advanced options off it does not count, so the
    // whole block disappears instead of staying as an empty area.
    EXPECT_FALSE(visible(QStringLiteral("rows")));
}

} // namespace
