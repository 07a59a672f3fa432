#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A JSON text (RFC 8259) parsed into a flat tree that keeps the byte offset where each value
// starts, so that a reader can name the line and column of any fault it finds in the structure.
// The parser keeps its open containers on the heap: a deeply nested text costs memory, never
// stack. Objects with a repeated key and numbers beyond the range of a double are refused.

enum class JsonKind : std::uint8_t { Null, False, True, Number, String, Array, Object };

class JsonTree
{
public:
    using Index = std::uint32_t;          // of a value; texts of 4 GiB or more are refused
    static constexpr Index kNone = ~0u;   // no value (an empty container, the last sibling)
    static constexpr int kMaxDepth = 512; // containers within containers; deeper texts are refused

    // Parses the whole text (after a UTF-8 byte-order mark, if any); false with the byte offset and
    // what is wrong (one short line that quotes at most a few bytes of the text) otherwise, the
    // tree then empty.
    bool Parse(std::string_view text, std::size_t& errorOffset, std::string& error);

    Index Root() const { return m_values.empty() ? kNone : 0; }
    JsonKind Kind(Index i) const { return m_values[i].kind; }
    std::size_t Offset(Index i) const { return m_values[i].offset; }
    double Number(Index i) const { return m_numbers[m_values[i].payload]; }
    const std::string& String(Index i) const { return m_strings[m_values[i].payload]; }
    // Children of an array in order; of an object, its keys (strings) each followed by its value.
    Index First(Index i) const { return m_values[i].payload; }
    Index Next(Index i) const { return m_values[i].next; }
    // The value of an object's member, kNone when the object has no such key.
    Index Member(Index object, std::string_view key) const;

private:
    struct Value
    {
        std::uint32_t offset = 0;   // of the first byte of the value in the text
        std::uint32_t next = kNone; // next sibling
        // Number: index into m_numbers; String: into m_strings; Array, Object: first child.
        std::uint32_t payload = kNone;
        JsonKind kind = JsonKind::Null;
    };

    Index Append(JsonKind kind, std::size_t offset, std::uint32_t payload);

    std::vector<Value> m_values;
    std::vector<double> m_numbers;
    std::vector<std::string> m_strings;
    std::vector<std::pair<Index, Index>> m_open; // containers being read: value, last child
};
