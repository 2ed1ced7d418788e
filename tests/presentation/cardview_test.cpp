/*
 * Sends mouse clicks and wheel events to the card widgets of a Preview and checks the effect on
 * its state, the clipboard, the widget positions and the panel's input mask. Widgets are looked up
 * by the id of the item that was pushed. Fades run on the fake clock, so a test advances it to let
 * one finish before it asks for the next. The entrance animations do not follow that clock and
 * have to be waited for.
 */
#include "cardfakes.h"
#include "model/language.h"
#include "platform/fake/fakenaturalscrolling.h"
#include "presentation/cardpanel.h"
#include "presentation/cardview.h"
#include "presentation/preview.h"
#include "support/temphome.h"
#include "support/waitfor.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace presentation;

namespace {

PreviewItem card(const QString &title, const QString &text)
{
    return {QUuid::createUuid(), title, QStringLiteral("provider-1"), text, 1234};
}

class CardViewTest : public TempHomeTest {
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        screens.list = {{QStringLiteral("screen"), QRect(0, 0, 1600, 1000), QRect(0, 0, 1600, 1000)}};
        // The open callback is empty, so a test that presses the expand button builds its own
        // Preview with a real one.
        stack = std::make_unique<Preview>(screens, clock, naturalScrolling, Preview::OpenInWindow());
    }

    // Also checks that the list returns its cards from top to bottom. Starting at -1 lets the
    // first card sit at y = 0, and the strict comparison rejects two cards at the same height.
    QStringList titlesTopToBottom() const
    {
        QStringList titles;
        int lastY = -1;
        for (PreviewCard *each : stack->list()->cards()) {
            EXPECT_GT(each->y(), lastY);
            lastY = each->y();
            titles << each->item().title;
        }
        return titles;
    }

    // Looks the card up anew for each click. The item must still be in the stack, because the
    // result is used unchecked.
    void clickCopy(const PreviewItem &item)
    {
        QTest::mouseClick(stack->list()->card(item.id)->copyButton(), Qt::LeftButton);
    }

    FakeCardScreens screens;
    FakePreviewClock clock;
    platform::FakeNaturalScrolling naturalScrolling;
    // Declared last, so the Preview is destroyed before the fakes it was built with.
    std::unique_ptr<Preview> stack;
};

TEST_F(CardViewTest, OldestCardSitsNearestTheCornerAndTheGripOnTheOuterEdge)
{
    stack->push(card(QStringLiteral("oldest"), QStringLiteral("one")));
    // The second line makes this card taller than its neighbours, so positions worked out from one
    // common height would fail.
    stack->push(card(QStringLiteral("middle"), QStringLiteral("two\nlines")));
    stack->push(card(QStringLiteral("newest"), QStringLiteral("three")));
    // Positions are compared exactly below, so no card may still be moving in.
    ASSERT_TRUE(waitFor([] { return design::Motion::isSettled(); }));   // the entrances
    const struct {
        PreviewPosition position;
        QStringList topToBottom;
        // The band of 90 beside the cards is on the outer side: to the right of them at a right
        // corner, where they start at 1, and to the left at a left corner, where they start at 1 +
        // 90 = 91.
        int cardX;
        QString closeHelp;
    } cases[] = {
        {PreviewPosition::bottomRight, {"newest", "middle", "oldest"}, 1, "Swiping right with two fingers also closes it"},
        {PreviewPosition::bottomLeft, {"newest", "middle", "oldest"}, 91, "Swiping left with two fingers also closes it"},
        {PreviewPosition::topRight, {"oldest", "middle", "newest"}, 1, "Swiping right with two fingers also closes it"},
        {PreviewPosition::topLeft, {"oldest", "middle", "newest"}, 91, "Swiping left with two fingers also closes it"},
    };
    // The language is shared by the whole process, so it is saved here and put back at the end.
    // Use only EXPECT in between: a failed ASSERT would return early and leave English set for
    // later tests.
    const Language::Value language = Language::resolved();
    Language::setResolved(Language::english);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position.rawValue().toStdString());
        stack->changePosition(c.position);
        EXPECT_EQ(titlesTopToBottom(), c.topToBottom);
        const QList<PreviewCard *> cards = stack->list()->cards();
        // The cards fill the panel exactly, 9 apart, and report their frames in the list's coordinates.
        EXPECT_EQ(cards.front()->y(), 0);
        // QRect::bottom() is the last row inside the rectangle, one less than y plus height, hence
        // the + 1.
        EXPECT_EQ(cards.back()->geometry().bottom() + 1, stack->panel()->height());
        for (PreviewCard *each : cards) {
            EXPECT_EQ(each->x(), c.cardX);
            // The left edge is 1 at every corner, although the widget itself is at x = 91 on the
            // left side: the 90 of the band is not part of the reported frame.
            EXPECT_EQ(stack->state().frames().value(each->item().id),
                      QRectF(1, each->y(), PreviewCard::width, each->height()));
            EXPECT_EQ(each->closeButton()->toolTip(), c.closeHelp);
        }
        // Input reaches the cards only, not the band beside them or the gaps between them.
        const QRegion mask = stack->panel()->mask();
        EXPECT_TRUE(mask.contains(cards.front()->geometry().center()));
        // x = 470 is in the band right of the cards at a right corner, and x = 40 in the band left
        // of them, which ends at 91.
        EXPECT_FALSE(mask.contains(QPoint(c.position.isRight() ? 470 : 40, cards.front()->geometry().center().y())));
        // x = 200 is within the cards' width on both sides, and 5 below the first card is inside
        // the gap of 9.
        EXPECT_FALSE(mask.contains(QPoint(200, cards.front()->geometry().bottom() + 5)));
    }
    Language::setResolved(language);
}

TEST_F(CardViewTest, CopyTakesTheSelectionOfItsOwnCardElseTheWholeTextAndCloses)
{
    const PreviewItem a = card(QStringLiteral("A"), QStringLiteral("alpha beta gamma"));
    const PreviewItem b = card(QStringLiteral("B"), QStringLiteral("delta epsilon"));
    stack->push(a);
    stack->push(b);
    CardTextView *textA = stack->list()->card(a.id)->textView();
    QTextCursor cursor = textA->textCursor();
    // "alpha " takes positions 0 to 5, so moving from 6 to 10 with the anchor kept selects the
    // four letters of "beta".
    cursor.setPosition(6);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection shows in the view only once the cursor is set
    // back.
    textA->setTextCursor(cursor);

    // B has nothing selected: all of B, and B closes.
    clickCopy(b);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), b.text);
    EXPECT_EQ(stack->state().dismissing(), b.id);
    // Lets B's fade end. Otherwise the check after A's first copy would find B still dismissing,
    // and A's own fade would be refused later.
    clock.advanceBy(1000);

    // A's own selection: only the word, and A stays.
    clickCopy(a);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
    EXPECT_FALSE(stack->state().dismissing());

    // Nothing selected any more: all of A, and A closes.
    cursor.clearSelection();
    // Clearing the selection changed only the local cursor; the view keeps its selection until
    // this call.
    textA->setTextCursor(cursor);
    clickCopy(a);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), a.text);
    EXPECT_EQ(stack->state().dismissing(), a.id);
}

// A screen reader names a card's text by the title the card shows over it, and every button by its label.
TEST_F(CardViewTest, TheTextAndTheButtonsOfACardAreNamed)
{
    Language::setResolved(Language::english);
    const PreviewItem item = card(QStringLiteral("Summary"), QStringLiteral("alpha beta"));
    stack->push(item);
    PreviewCard *shown = stack->list()->card(item.id);
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(shown->textView());
    EXPECT_EQ(text->text(QAccessible::Name), QStringLiteral("Summary"));
    // The title goes into the name and the text into the value, so neither may replace the other.
    EXPECT_EQ(text->text(QAccessible::Value), QStringLiteral("alpha beta"));
    // Searches all descendants instead of naming known buttons, so a button added to the card
    // later without a label fails here.
    for (QAbstractButton *button : shown->findChildren<QAbstractButton *>())
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty());
}

TEST_F(CardViewTest, CloseAndExpandButtonsFadeTheCard)
{
    QList<PreviewItem> opened;
    // The callback writes to opened, which is declared first and therefore outlives this Preview.
    Preview expanding(screens, clock, naturalScrolling, [&](const PreviewItem &item) { opened << item; });
    const PreviewItem a = card(QStringLiteral("A"), QStringLiteral("a")), b = card(QStringLiteral("B"), QStringLiteral("b"));
    expanding.push(a);
    expanding.push(b);
    QTest::mouseClick(expanding.list()->card(a.id)->expandButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QList<PreviewItem>{a});
    EXPECT_EQ(expanding.state().dismissing(), a.id);
    QTest::mouseClick(expanding.list()->card(b.id)->closeButton(), Qt::LeftButton);   // dropped: A fades
    // A's fade ends here. B is still present, which shows that its close click was dropped and not
    // kept for later; the same click works once nothing fades.
    clock.advanceBy(1000);
    EXPECT_EQ(expanding.state().items(), QList<PreviewItem>{b});
    QTest::mouseClick(expanding.list()->card(b.id)->closeButton(), Qt::LeftButton);
    EXPECT_EQ(expanding.state().dismissing(), b.id);
}

TEST_F(CardViewTest, SidewaysWheelNeverScrollsTheText)
{
    const PreviewItem item = card(QStringLiteral("long"), QStringLiteral("A line of the long result.\n").repeated(40));
    stack->push(item);
    CardTextView *text = stack->list()->card(item.id)->textView();
    // Without overflow the scroll bar could not move at all, and the sideways cases would pass for
    // the wrong reason.
    ASSERT_GT(text->verticalScrollBar()->maximum(), 0);
    const struct {
        const char *name;
        // Angles are in eighths of a degree, so 120 is one step of a common wheel, and a negative
        // y scrolls down. At (-120, -60) the sideways part is larger, so the downward part must be
        // ignored too.
        QPoint angle;
        bool scrolls;
    } cases[] = {
        {"sideways", QPoint(-120, 0), false},
        {"mostly sideways", QPoint(-120, -60), false},
        {"down", QPoint(0, -120), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the top, so a position above 0 can only come from its own event.
        text->verticalScrollBar()->setValue(0);
        const QPointF at(100, 40);
        // The pixel delta is left empty, so the angle alone can cause scrolling. The event goes to
        // the viewport, where a scroll area receives its wheel input.
        QWheelEvent event(at, text->viewport()->mapToGlobal(at), QPoint(), c.angle, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(text->viewport(), &event);
        EXPECT_EQ(text->verticalScrollBar()->value() > 0, c.scrolls);
    }
}

} // namespace
