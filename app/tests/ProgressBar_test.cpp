// The progress bar of long renders: drawn in place, only when shown.

#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace {
TEST(ProgressBar, RedrawsOnlyWhenThePercentageChangesAndEndsItsLine)
{
    std::ostringstream out;
    ProgressBar bar(out, 400, true);
    for (int i = 1; i <= 400; ++i)
        bar.Update(i);
    bar.Finish();
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 101); // 0 % (the first step) to 100 %
    EXPECT_NE(text.find("100% 400/400"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');

    std::ostringstream quiet;
    ProgressBar hidden(quiet, 400, false);
    hidden.Update(200);
    hidden.Finish();
    EXPECT_TRUE(quiet.str().empty());
}
} // namespace
