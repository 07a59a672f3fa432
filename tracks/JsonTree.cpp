#include "JsonTree.h"

#include "TrackText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {
constexpr std::size_t kMaxTextBytes = JsonTree::kNone; // offsets must fit in 32 bits
constexpr std::size_t kUnexpectedChars = 1;            // bytes quoted for an unexpected character

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::size_t SkipSpace(std::string_view text, std::size_t i)
{
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    return i;
}

std::string Unexpected(std::string_view text, std::size_t i, const char* expected)
{
    if (i >= text.size())
        return std::string("the text ends where ") + expected + " is expected";
    return QuotedToken(text.substr(i, kUnexpectedChars)) + " where " + expected + " is expected";
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at text[i..i+4); -1 when they are not.
long HexQuad(std::string_view text, std::size_t i)
{
    if (i + 4 > text.size())
        return -1;
    long value = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const int digit = HexValue(text[k]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

void AppendUtf8(std::string& out, unsigned long code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads the string whose opening quote is at text[i] into out; the offset after the closing
// quote, or 0 with errorAt and error set (a string never ends at offset 0).
std::size_t ReadString(std::string_view text, std::size_t i, std::string& out, std::size_t& errorAt,
                       std::string& error)
{
    const std::size_t start = i++;
    for (;;) {
        const std::size_t run = i;
        while (i < text.size() && text[i] != '"' && text[i] != '\\' &&
               static_cast<unsigned char>(text[i]) >= 0x20)
            ++i;
        out.append(text.data() + run, i - run);
        if (i >= text.size()) {
            errorAt = start;
            error = "a string that is never closed";
            return 0;
        }
        if (text[i] == '"')
            return i + 1;
        if (text[i] != '\\') {
            errorAt = i;
            error = "a control character inside a string";
            return 0;
        }
        const char escape = i + 1 < text.size() ? text[i + 1] : '\0';
        const char* plain = "\"\\/bfnrt";
        const char* meaning = "\"\\/\b\f\n\r\t";
        if (const char* found = escape != '\0' ? std::strchr(plain, escape) : nullptr) {
            out += meaning[found - plain];
            i += 2;
            continue;
        }
        if (escape != 'u') {
            errorAt = i;
            error = QuotedToken(text.substr(i, 2)) + " is no escape of a JSON string";
            return 0;
        }
        long code = HexQuad(text, i + 2);
        std::size_t end = i + 6;
        if (code >= 0xD800 && code < 0xDC00) { // a high surrogate needs its low half
            const long low = end + 1 < text.size() && text[end] == '\\' && text[end + 1] == 'u'
                                 ? HexQuad(text, end + 2)
                                 : -1;
            code = low >= 0xDC00 && low < 0xE000
                       ? 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)
                       : -2;
            end += 6;
        } else if (code >= 0xDC00 && code < 0xE000) {
            code = -2;
        }
        if (code < 0) {
            errorAt = i;
            error = code == -1
                        ? QuotedToken(text.substr(i, 6)) + " is no \\u escape of 4 hex digits"
                        : QuotedToken(text.substr(i, 6)) + " is half a surrogate pair";
            return 0;
        }
        AppendUtf8(out, static_cast<unsigned long>(code));
        i = end;
    }
}

// The end of the number starting at text[i] (JSON's grammar: no '+', no leading zeros, digits
// on both sides of the point), and its value; 0 with errorAt and error set otherwise.
std::size_t ReadNumber(std::string_view text, std::size_t i, double& value, std::size_t& errorAt,
                       std::string& error)
{
    const std::size_t start = i;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i - from;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    const std::size_t integer = i;
    const bool whole = digits() > 0;
    bool valid = whole && !(text[integer] == '0' && i - integer > 1);
    if (valid && i < text.size() && text[i] == '.') {
        ++i;
        valid = digits() > 0;
    }
    if (valid && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        valid = digits() > 0;
    }
    std::size_t end = i;
    while (end < text.size() && (IsDigit(text[end]) || std::strchr("+-.eE", text[end]) != nullptr))
        ++end; // the whole token, for the message
    const std::string_view token = text.substr(start, std::max(end, i) - start);
    if (!valid || end != i) {
        errorAt = start;
        error = QuotedToken(token) + " is not a JSON number";
        return 0;
    }
    const std::string_view number = text.substr(start, i - start);
    const std::from_chars_result result =
        std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Tiny magnitudes read as 0 (or a subnormal); only an overflow is a fault.
        const double near = std::strtod(std::string(number).c_str(), nullptr);
        if (std::isinf(near)) {
            errorAt = start;
            error = "the number " + QuotedToken(number) + " is beyond the range of a double";
            return 0;
        }
        value = near;
    }
    return i;
}

bool Literal(std::string_view text, std::size_t i, std::string_view word)
{
    return text.substr(i, word.size()) == word;
}
} // namespace

JsonTree::Index JsonTree::Append(JsonKind kind, std::size_t offset, std::uint32_t payload)
{
    const Index index = static_cast<Index>(m_values.size());
    Value value;
    value.offset = static_cast<std::uint32_t>(offset);
    value.payload = payload;
    value.kind = kind;
    m_values.push_back(value);
    if (!m_open.empty()) {
        auto& [container, last] = m_open.back();
        if (last == kNone)
            m_values[container].payload = index;
        else
            m_values[last].next = index;
        last = index;
    }
    return index;
}

JsonTree::Index JsonTree::Member(Index object, std::string_view key) const
{
    for (Index k = First(object); k != kNone; k = Next(Next(k)))
        if (String(k) == key)
            return Next(k);
    return kNone;
}

namespace {
// The first repeated key of an object (the offset of its second occurrence), or npos.
std::size_t RepeatedKey(std::vector<std::pair<std::string_view, std::size_t>>& keys)
{
    std::sort(keys.begin(), keys.end());
    std::size_t repeat = std::string::npos;
    for (std::size_t k = 1; k < keys.size(); ++k)
        if (keys[k].first == keys[k - 1].first)
            repeat = std::min(repeat, keys[k].second);
    return repeat;
}
} // namespace

bool JsonTree::Parse(std::string_view text, std::size_t& errorOffset, std::string& error)
{
    m_values.clear();
    m_numbers.clear();
    m_strings.clear();
    m_open.clear();
    auto fail = [&](std::size_t at, std::string what) {
        m_values.clear();
        m_numbers.clear();
        m_strings.clear();
        m_open.clear();
        errorOffset = at;
        error = std::move(what);
        return false;
    };
    if (text.size() >= kMaxTextBytes)
        return fail(0, "a JSON text of 4 GiB or more");

    enum class Expect { Value, Key, AfterValue };
    Expect expect = Expect::Value;
    const std::size_t start =
        text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; // a UTF-8 byte-order mark
    std::size_t i = SkipSpace(text, start);
    std::size_t at = 0;
    std::string what;
    for (;;) {
        if (expect == Expect::Value) {
            if (i >= text.size())
                return fail(i, Unexpected(text, i, "a value"));
            const char c = text[i];
            if (c == '{' || c == '[') {
                if (m_open.size() >= static_cast<std::size_t>(kMaxDepth))
                    return fail(i, "containers nested deeper than " + std::to_string(kMaxDepth));
                const Index container =
                    Append(c == '{' ? JsonKind::Object : JsonKind::Array, i, kNone);
                m_open.emplace_back(container, kNone);
                i = SkipSpace(text, i + 1);
                if (i < text.size() && text[i] == (c == '{' ? '}' : ']')) {
                    m_open.pop_back();
                    i = SkipSpace(text, i + 1);
                    expect = Expect::AfterValue;
                } else {
                    expect = c == '{' ? Expect::Key : Expect::Value;
                }
                continue;
            }
            if (c == '"') {
                std::string s;
                const std::size_t end = ReadString(text, i, s, at, what);
                if (end == 0)
                    return fail(at, what);
                m_strings.push_back(std::move(s));
                Append(JsonKind::String, i, static_cast<std::uint32_t>(m_strings.size() - 1));
                i = end;
            } else if (c == '-' || IsDigit(c)) {
                double number = 0.0;
                const std::size_t end = ReadNumber(text, i, number, at, what);
                if (end == 0)
                    return fail(at, what);
                m_numbers.push_back(number);
                Append(JsonKind::Number, i, static_cast<std::uint32_t>(m_numbers.size() - 1));
                i = end;
            } else if (Literal(text, i, "true")) {
                Append(JsonKind::True, i, kNone);
                i += 4;
            } else if (Literal(text, i, "false")) {
                Append(JsonKind::False, i, kNone);
                i += 5;
            } else if (Literal(text, i, "null")) {
                Append(JsonKind::Null, i, kNone);
                i += 4;
            } else {
                return fail(i, Unexpected(text, i, "a value"));
            }
            i = SkipSpace(text, i);
            expect = Expect::AfterValue;
        } else if (expect == Expect::Key) {
            if (i >= text.size() || text[i] != '"')
                return fail(i, Unexpected(text, i, "a key in quotes"));
            std::string key;
            const std::size_t end = ReadString(text, i, key, at, what);
            if (end == 0)
                return fail(at, what);
            m_strings.push_back(std::move(key));
            Append(JsonKind::String, i, static_cast<std::uint32_t>(m_strings.size() - 1));
            i = SkipSpace(text, end);
            if (i >= text.size() || text[i] != ':')
                return fail(i, Unexpected(text, i, "':'"));
            i = SkipSpace(text, i + 1);
            expect = Expect::Value;
        } else {
            if (m_open.empty()) {
                if (i != text.size())
                    return fail(i, Unexpected(text, i, "the end of the text"));
                return true;
            }
            const Index container = m_open.back().first;
            const bool object = m_values[container].kind == JsonKind::Object;
            if (i < text.size() && text[i] == ',') {
                i = SkipSpace(text, i + 1);
                expect = object ? Expect::Key : Expect::Value;
                continue;
            }
            if (i >= text.size() || text[i] != (object ? '}' : ']'))
                return fail(i, Unexpected(text, i, object ? "',' or '}'" : "',' or ']'"));
            if (object) {
                std::vector<std::pair<std::string_view, std::size_t>> keys;
                for (Index k = First(container); k != kNone; k = Next(Next(k)))
                    keys.emplace_back(String(k), Offset(k));
                const std::size_t repeat = RepeatedKey(keys);
                if (repeat != std::string::npos) {
                    std::string key;
                    ReadString(text, repeat, key, at, what);
                    return fail(repeat,
                                "the key " + QuotedToken(key) + " appears twice in one object");
                }
            }
            m_open.pop_back();
            i = SkipSpace(text, i + 1);
        }
    }
}
