/*
 * Checks that counting and cutting go by visible character instead of by UTF-16 unit, with one
 * table whose rows each go through a cut at two, at zero and past the end.
 */
#include "model/graphemes.h"

#include <gtest/gtest.h>

TEST(Graphemes, CountsAndCutsWhatTheUserSeesAsCharacters)
{
    // "ệ" written as e + two combining marks, a flag of two regional indicators, a family joined by ZWJ.
    const QString accented = QString::fromUtf8("e\xcc\xa3\xcc\x82");
    const QString flag = QString::fromUtf8("\xf0\x9f\x87\xbb\xf0\x9f\x87\xb3");
    // Three emoji of two UTF-16 units each and two one-unit joiners make 8 units, yet they count
    // as 1.
    const QString family = QString::fromUtf8("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7");
    struct Case { QString text; int count; QString firstTwo; };
    const Case cases[] = {
        {QString(), 0, QString()},
        {"a", 1, "a"},
        {"abc", 3, "ab"},
        {accented + "x" + flag, 3, accented + "x"},
        {flag + family + "!", 3, flag + family},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Graphemes::count(c.text), c.count);
        EXPECT_EQ(Graphemes::first(c.text, 2), c.firstTwo);
        EXPECT_EQ(Graphemes::first(c.text, 0), QString());
        EXPECT_EQ(Graphemes::first(c.text, 100), c.text);
    }
}
