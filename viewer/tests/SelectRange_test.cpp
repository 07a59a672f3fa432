#include "SelectRange.h"

#include <gtest/gtest.h>

namespace {
// Ranges of a row of six points, one point removed (five left): which indices the points of the
// range have afterwards, worked out by hand.
TEST(SelectRange, FollowsADeletion)
{
    struct Case
    {
        int low, high, removed;
        int newLow, newHigh;
    };
    const Case cases[] = {
        {2, 4, 0, 1, 3},                  // before the range: all move down
        {2, 4, 1, 1, 3}, {2, 4, 2, 2, 3}, // its first point: the next one is first now
        {2, 4, 3, 2, 3},                  // inside
        {2, 4, 4, 2, 3},                  // its last point
        {2, 4, 5, 2, 4},                  // after it: nothing moves
        {3, 3, 3, 3, 3}, // the range was the removed point alone: the one now there
        {5, 5, 5, 4, 4}, // ... and that was the last point: the new last one
        {0, 5, 2, 0, 4}, {-1, -1, 2, -1, -1}, // no range: left alone
        {4, 2, 1, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high << " less " << c.removed);
        int low = 99;
        int high = 99;
        RangeAfterDeletion(c.low, c.high, c.removed, 5, low, high);
        EXPECT_EQ(low, c.newLow);
        EXPECT_EQ(high, c.newHigh);
    }
}
} // namespace
