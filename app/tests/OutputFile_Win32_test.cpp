// Outputs onto what only Windows has: the NUL device.
#include "OutputFile.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

namespace {

// NUL is a device: written through, never replaced by a file.
TEST(OutputFile, WritesThroughTheNulDevice)
{
    TestFolder folder;
    std::string error;
    EXPECT_TRUE(WriteOutputFile("NUL", std::string("discarded\n"), error)) << error;
    EXPECT_EQ(folder.Listing(), "");
}

} // namespace
