#include "DisplayText.h"

#include <gtest/gtest.h>

#include <random>

namespace {
const std::string kR(kReplacementCharacter); // U+FFFD

// Byte strings and their valid form. The mixed row is the Unicode standard's own example of
// replacement by maximal subparts (its table of U+FFFD for ill-formed sequences).
struct Utf8Case
{
    std::string bytes;
    std::string valid;
};

TEST(DisplayText, IllFormedPartsBecomeOneReplacementEach)
{
    const Utf8Case cases[] = {
        {"Zurich", "Zurich"},
        {"Z\xC3\xBCrich", "Z\xC3\xBCrich"},                // ü, well formed
        {"Z\xFCrich", "Z" + kR + "rich"},                  // Latin-1 ü
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},          // U+1F600
        {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},                  // U+FFFF is a character
        {"\xE2\x82", kR},                                  // cut short at the end
        {"\xE2\x82X", kR + "X"},                           // cut short before ASCII
        {"\xF1\x80\x80\xE2\x82\xAC", kR + "\xE2\x82\xAC"}, // cut short before a euro sign
        {"\xC0\xAF", kR + kR},                             // overlong '/'
        {"\xE0\x80\x80", kR + kR + kR},                    // overlong NUL
        {"\xF0\x8F\xBF\xBF", kR + kR + kR + kR},           // overlong U+FFFF
        {"\xED\xA0\x80", kR + kR + kR},                    // a surrogate
        {"\xF4\x90\x80\x80", kR + kR + kR + kR},           // above U+10FFFF
        {"\x80\xBF\xFE\xFF", kR + kR + kR + kR},           // no lead byte
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a" + kR + kR + kR + "b" + kR + "c" + kR + kR + "d"},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.valid);
        EXPECT_EQ(ValidUtf8(c.bytes), c.valid);
    }
}

TEST(DisplayText, ControlCharactersAreWrittenOut)
{
    EXPECT_EQ(VisibleText("a\x1b[31mred\x07"), "a\\x1b[31mred\\x07");
    EXPECT_EQ(VisibleText("tab\there\nnew"), "tab\\x09here\\x0anew");
    EXPECT_EQ(VisibleText("\x7f"), "\\x7f");
    EXPECT_EQ(VisibleText("\xC2\x9B"
                          "2J"),
              "\\u009b2J");                                             // C1 CSI
    EXPECT_EQ(VisibleText("\xC2\xA0\xC3\xBC~ "), "\xC2\xA0\xC3\xBC~ "); // first non-controls
    EXPECT_EQ(VisibleText(std::string("a\0b", 3)), "a\\x00b");
    EXPECT_EQ(VisibleText("Z\xFC"), "Z" + kR);
}

// The straightforward encoder of a code point, independent of the decoder under test.
std::string Encode(char32_t c)
{
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// Seeded rows: text of random characters of every length class is kept byte for byte and
// decoded to the same code points; random bytes give valid text, which is kept on a second pass.
TEST(DisplayText, RandomTextAgreesWithAPlainEncoder)
{
    std::mt19937 random(20270102);
    std::uniform_int_distribution<int> lengthClass(0, 3);
    const char32_t limits[] = {0x80, 0x800, 0x10000, 0x110000};
    for (int row = 0; row < 2000; ++row) {
        std::u32string characters;
        std::string text;
        for (int k = 0; k < 8; ++k) {
            const char32_t high = limits[lengthClass(random)];
            char32_t c = std::uniform_int_distribution<char32_t>(0, high - 1)(random);
            if (c >= 0xD800 && c <= 0xDFFF)
                c -= 0x800; // no surrogates in well-formed text
            characters += c;
            text += Encode(c);
        }
        std::u32string decoded;
        ForEachCharacter(text, [&decoded](char32_t c, std::string_view) { decoded += c; });
        ASSERT_EQ(decoded, characters) << row;
        ASSERT_EQ(ValidUtf8(text), text) << row;

        std::string bytes;
        for (int k = 0; k < 12; ++k)
            bytes += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        const std::string valid = ValidUtf8(bytes);
        ASSERT_EQ(ValidUtf8(valid), valid) << row;
    }
}
} // namespace
