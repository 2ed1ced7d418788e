/*
 * Checks the small picture that shows where a preset's result goes. The constructor or setMode
 * sets the mode, and the tests read back line colours and the rectangle of the mark. One test also
 * grabs rendered pixels, for which settled() must first report that animations have ended.
 */
#include "design/palette.h"
#include "settings/presets/outputexample.h"
#include "support/waitfor.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

namespace Palette = design::Palette;
using settings::OutputExample;

bool settled(const OutputExample &example)
{
    // Visibility is read after the wait, and animations still running after ten seconds count as a
    // failure.
    return waitFor([&] { return design::Motion::isSettled(); }, std::chrono::seconds(10)) && example.isVisible();
}

TEST(OutputExampleTest, ReplaceColoursTheSecondAndThirdLines)
{
    OutputExample example(OutputMode::replace);
    const QColor accent = Palette::accent.in(&example);
    const QColor faint = Palette::faint.in(&example, 0.55);
    EXPECT_EQ(example.lineColour(0), faint);
    EXPECT_EQ(example.lineColour(1), accent);
    EXPECT_EQ(example.lineColour(2), accent);
    EXPECT_EQ(example.lineColour(3), faint);
    EXPECT_TRUE(example.overlayRect().isEmpty());
    for (OutputMode::Value mode : {OutputMode::preview, OutputMode::clipboard, OutputMode::window}) {
        example.setMode(mode);
        for (int line = 0; line < 4; ++line)
            EXPECT_EQ(example.lineColour(line), faint) << OutputMode::rawValue(mode).toStdString() << " " << line;
    }
}

TEST(OutputExampleTest, EachModePlacesItsMark)
{
    OutputExample example(OutputMode::preview);
    EXPECT_EQ(example.size(), QSize(300, 118));
    EXPECT_EQ(example.overlayRect().topLeft(), QPointF(206, 12));
    example.setMode(OutputMode::clipboard);
    EXPECT_EQ(example.overlayRect().topLeft(), QPointF(198, 50));
    example.setMode(OutputMode::window);
    // The window mark is centred in the picture: (300 - 128) / 2 = 86 and (118 - 66) / 2 = 26.
    EXPECT_EQ(example.overlayRect(), QRectF(86, 26, 128, 66));
    for (OutputMode::Value mode : OutputMode::allCases) {
        example.setMode(mode);
        EXPECT_LE(example.overlayRect().right(), 300) << OutputMode::rawValue(mode).toStdString();
        EXPECT_LE(example.overlayRect().bottom(), 118) << OutputMode::rawValue(mode).toStdString();
    }
}

TEST(OutputExampleTest, TheDrawnLinesFollowTheMode)
{
    OutputExample example(OutputMode::preview, {122, 96});
    example.show();
    // The pixel comparison is exact, so a grab taken in the middle of a colour animation could
    // fail on a blended shade.
    ASSERT_TRUE(settled(example));
    // The middle of the second line: mock window at (14, 22), padding 8, dots 4 high, rows 6 apart.
    const QPoint secondLine(14 + 8 + 40, 22 + 8 + 4 + 6 + 4 + 6 + 2);
    const QColor accent = Palette::accent.in(&example);
    EXPECT_NE(example.grab().toImage().pixelColor(secondLine), accent);
    example.setMode(OutputMode::replace);
    ASSERT_TRUE(settled(example));
    EXPECT_EQ(example.grab().toImage().pixelColor(secondLine), accent);
    // Rows repeat every 4 + 6 = 10 points, so below the second line at (62, 52) a third would
    // cover (62, 62), where the plain surface must show.
    const QPoint thirdLine(secondLine + QPoint(0, 10));
    EXPECT_EQ(example.grab().toImage().pixelColor(thirdLine), Palette::surface.in(&example))
        << "with two widths there is no third line";
}

} // namespace
