/*
 * Checks the default bounds of each parameter type and the numbering of object names.
 */
#include "VexaUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

TEST(ExtremeHelper, GivesTheFullRangeOfEachType)
{
    int il = 0, ih = 0;
    ExtremeHelper::GetExtremes(il, ih);
    EXPECT_EQ(il, INT_MIN);
    EXPECT_EQ(ih, INT_MAX);
    double dl = 0.0, dh = 0.0;
    ExtremeHelper::GetExtremes(dl, dh);
    EXPECT_EQ(dl, -DBL_MAX);
    EXPECT_EQ(dh, DBL_MAX);
    // Starts grey because a default Color is already black, which would hide a low bound that was
    // never set.
    Color cl(0.5, 0.5, 0.5), ch;
    ExtremeHelper::GetExtremes(cl, ch);
    EXPECT_EQ(cl, Color(0.0, 0.0, 0.0));
    EXPECT_EQ(ch, Color(1.0, 1.0, 1.0));
}

// Class words used nowhere else in this process, so their counts start at 1.
TEST(ObjectBaseName, NumbersEachClassWordFromOne)
{
    EXPECT_EQ(ObjectBaseName("BaseNameTestA"), "BaseNameTestA 1");
    EXPECT_EQ(ObjectBaseName("BaseNameTestA"), "BaseNameTestA 2");
    // A second word counts separately and does not disturb the first, which goes on to 3.
    EXPECT_EQ(ObjectBaseName("BaseNameTestB"), "BaseNameTestB 1");
    EXPECT_EQ(ObjectBaseName("BaseNameTestA"), "BaseNameTestA 3");
}
