#include "JsonWriter.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace {
constexpr std::size_t kIndent = 2;        // spaces per level, as JsonText indents
constexpr std::size_t kExpectedDepth = 8; // levels reserved up front; deeper grows the list
const std::string kSpaces(64, ' ');       // indent written from here in pieces
} // namespace

JsonWriter::JsonWriter(TextOutput& output) : m_output(output)
{
    m_levels.reserve(kExpectedDepth);
}

void JsonWriter::BeginObject()
{
    Begin(true, '{');
}

void JsonWriter::EndObject()
{
    End('}');
}

void JsonWriter::BeginArray()
{
    Begin(false, '[');
}

void JsonWriter::EndArray()
{
    End(']');
}

void JsonWriter::Key(const std::string& name)
{
    Level& level = m_levels.back();
    m_output.Write(level.members > 0 ? ",\n" : "\n");
    ++level.members;
    Indent(m_levels.size());
    // A scalar of the library holds no nested values: building and dropping it cannot fail
    // inside a destructor, unlike a whole document's tree.
    m_output.Write(nlohmann::ordered_json(name).dump());
    m_output.Write(": ");
}

void JsonWriter::Number(double value)
{
    Scalar(nlohmann::ordered_json(value).dump());
}

void JsonWriter::Integer(std::int64_t value)
{
    Scalar(nlohmann::ordered_json(value).dump());
}

void JsonWriter::Boolean(bool value)
{
    Scalar(value ? "true" : "false");
}

void JsonWriter::String(const std::string& text)
{
    Scalar(nlohmann::ordered_json(text).dump());
}

void JsonWriter::Vector(const Vec3d& v)
{
    BeginArray();
    Number(v.x);
    Number(v.y);
    Number(v.z);
    EndArray();
}

void JsonWriter::Finish()
{
    m_output.Write("\n");
}

// An element of an array starts on a line of its own; a member's line was begun by its Key.
void JsonWriter::BeforeValue()
{
    if (m_levels.empty() || m_levels.back().object)
        return;
    Level& level = m_levels.back();
    m_output.Write(level.members > 0 ? ",\n" : "\n");
    ++level.members;
    Indent(m_levels.size());
}

void JsonWriter::Begin(bool object, char open)
{
    BeforeValue();
    m_output.Write(std::string_view(&open, 1));
    Level level;
    level.object = object;
    m_levels.push_back(level);
}

void JsonWriter::End(char close)
{
    const bool empty = m_levels.back().members == 0;
    m_levels.pop_back();
    if (!empty) {
        m_output.Write("\n");
        Indent(m_levels.size());
    }
    m_output.Write(std::string_view(&close, 1));
}

void JsonWriter::Scalar(const std::string& text)
{
    BeforeValue();
    m_output.Write(text);
}

void JsonWriter::Indent(std::size_t depth)
{
    for (std::size_t spaces = depth * kIndent; spaces > 0;) {
        const std::size_t piece = std::min(spaces, kSpaces.size());
        m_output.Write(std::string_view(kSpaces.data(), piece));
        spaces -= piece;
    }
}
