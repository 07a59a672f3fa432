#include "InputScript.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

namespace {
TEST(InputScript, ReadsEveryCommand)
{
    std::vector<ScriptLine> lines;
    std::string error;
    ASSERT_TRUE(ParseScript("# a comment\n\nmove 10.5 20\npress left\nrelease middle\n"
                            "key period\nkey-down ctrl\nkey-up z\nscroll -2\nwait-frames 3\n"
                            "screenshot a.png\nparam \"Num Points\" 8\n"
                            "camera 0,0,10:0,0,0:45\nsave-as out.qzp\nopen in.qzp   # trailing\n"
                            "type \"7 7\"\nkey f1\n",
                            "s", lines, error))
        << error;
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0].kind, ScriptLine::Move);
    EXPECT_EQ(lines[0].line, 3);
    EXPECT_EQ(lines[0].x, 10.5);
    EXPECT_EQ(lines[0].y, 20.0);
    EXPECT_EQ(lines[1].code, GLFW_MOUSE_BUTTON_LEFT);
    EXPECT_EQ(lines[2].code, GLFW_MOUSE_BUTTON_MIDDLE);
    EXPECT_EQ(lines[3].code, GLFW_KEY_PERIOD);
    EXPECT_EQ(lines[4].kind, ScriptLine::KeyDown);
    EXPECT_EQ(lines[4].code, GLFW_KEY_LEFT_CONTROL);
    EXPECT_EQ(lines[5].code, GLFW_KEY_Z);
    EXPECT_EQ(lines[6].x, -2.0);
    EXPECT_EQ(lines[7].frames, 3);
    EXPECT_EQ(lines[9].text, "Num Points");
    EXPECT_EQ(lines[9].value, "8");
    EXPECT_EQ(lines[10].eye.z, 10.0);
    EXPECT_EQ(lines[12].text, "in.qzp");
    EXPECT_EQ(lines[13].kind, ScriptLine::Type);
    EXPECT_EQ(lines[13].text, "7 7");
    EXPECT_EQ(lines[14].code, GLFW_KEY_F1);
}

TEST(InputScript, RefusesMalformedLinesNamingThem)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"move 1\n", "s:1: 'move' takes 2 arguments"},
        {"\nmove 1 x\n", "s:2: 'x' is not a number"},
        {"move 1 nan\n", "s:1: 'nan' is not a number"},
        {"press thumb\n", "s:1: 'thumb' is not a mouse button (left, right, middle)"},
        {"key f13\n", "s:1: 'f13' is not a key name"},
        {"wait-frames 0\n", "s:1: wait-frames takes a whole number from 1 to 100000"},
        {"wait-frames 1.5\n", "s:1: wait-frames takes a whole number from 1 to 100000"},
        {"param \"Num Points 8\n", "s:1: a quoted word has no closing quote"},
        {"jump\n", "s:1: unknown command 'jump'"},
        {"type\n", "s:1: 'type' takes 1 argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<ScriptLine> lines(1);
        std::string error;
        EXPECT_FALSE(ParseScript(c.text, "s", lines, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(lines.size(), 1u); // unchanged on failure
    }
}
} // namespace
