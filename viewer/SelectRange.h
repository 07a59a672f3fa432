#pragma once

#include <algorithm>

// The selected range of user points ("Select Range Low" to "Select Range High", ends included)
// after point removed went from a row that now has count points: every point of the range that
// is left stays in it, the points after the removed one move down by one. A range that was the
// removed point alone becomes the point now at its index (the last one when it was the last).
// A range with low above high, or below 0, is no range: it is given back as it was.
inline void RangeAfterDeletion(int low, int high, int removed, int count, int& newLow, int& newHigh)
{
    newLow = low;
    newHigh = high;
    if (low < 0 || high < low || count <= 0)
        return;
    newLow = low > removed ? low - 1 : low;
    newHigh = high > removed || (high == removed && low < removed) ? high - 1 : high;
    newLow = std::min(newLow, count - 1);
    newHigh = std::min(newHigh, count - 1);
}
