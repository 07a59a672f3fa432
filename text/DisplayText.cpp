#include "DisplayText.h"

#include <cstdio>

namespace {
constexpr char32_t kReplacement = 0xFFFD;
constexpr unsigned char kContinuationLow = 0x80; // continuation bytes are 10xxxxxx
constexpr unsigned char kContinuationHigh = 0xBF;
constexpr char32_t kFirstControlAfterAscii = 0x7F; // DEL, then the C1 controls to U+009F
constexpr char32_t kLastC1Control = 0x9F;
constexpr char32_t kFirstPrintable = 0x20;

// A well-formed sequence's length and the range of its second byte, from its first byte
// (the table of well-formed byte sequences of the Unicode standard); length 0 for a byte that
// starts none.
struct SequenceStart
{
    int length;
    unsigned char secondLow;
    unsigned char secondHigh;
};

SequenceStart StartOf(unsigned char lead)
{
    if (lead < 0x80)
        return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, kContinuationLow, kContinuationHigh};
    if (lead == 0xE0)
        return {3, 0xA0, kContinuationHigh}; // below A0: overlong
    if (lead == 0xED)
        return {3, kContinuationLow, 0x9F}; // above 9F: surrogates
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, kContinuationLow, kContinuationHigh};
    if (lead == 0xF0)
        return {4, 0x90, kContinuationHigh}; // below 90: overlong
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, kContinuationLow, kContinuationHigh};
    if (lead == 0xF4)
        return {4, kContinuationLow, 0x8F}; // above 8F: beyond U+10FFFF
    return {0, 0, 0};                       // a continuation byte, C0, C1 (overlong) or F5 to FF
}

// Bits of the first byte that belong to the code point, by sequence length.
constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
constexpr int kContinuationShift = 6;
constexpr unsigned char kContinuationBits = 0x3F;

std::string Hex(const char* format, unsigned value)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}
} // namespace

void ForEachCharacter(std::string_view text,
                      const std::function<void(char32_t, std::string_view)>& visit)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const SequenceStart start = StartOf(lead);
        if (start.length == 0) {
            visit(kReplacement, kReplacementCharacter);
            ++i;
            continue;
        }
        char32_t codePoint = lead & kLeadBits[start.length];
        int taken = 1; // bytes of the sequence that fit so far: the maximal subpart
        while (taken < start.length && i + taken < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + taken]);
            const unsigned char low = taken == 1 ? start.secondLow : kContinuationLow;
            const unsigned char high = taken == 1 ? start.secondHigh : kContinuationHigh;
            if (next < low || next > high)
                break;
            codePoint = (codePoint << kContinuationShift) | (next & kContinuationBits);
            ++taken;
        }
        if (taken == start.length)
            visit(codePoint, text.substr(i, taken));
        else
            visit(kReplacement, kReplacementCharacter);
        i += taken;
    }
}

std::string ValidUtf8(std::string_view text)
{
    std::string valid;
    valid.reserve(text.size());
    ForEachCharacter(text, [&valid](char32_t, std::string_view bytes) { valid += bytes; });
    return valid;
}

std::string VisibleText(std::string_view text)
{
    std::string visible;
    visible.reserve(text.size());
    ForEachCharacter(text, [&visible](char32_t c, std::string_view bytes) {
        if (c < kFirstPrintable || c == kFirstControlAfterAscii)
            visible += Hex("\\x%02x", static_cast<unsigned>(c));
        else if (c > kFirstControlAfterAscii && c <= kLastC1Control)
            visible += Hex("\\u%04x", static_cast<unsigned>(c));
        else
            visible += bytes;
    });
    return visible;
}
