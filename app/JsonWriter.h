#pragma once

#include "TextOutput.h"
#include "VexaTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// JSON written value by value onto a TextOutput, in the program's layout (that of JsonText: two
// spaces of indent per level, one member or element per line, "[]" and "{}" when empty, the
// numbers in the JSON library's shortest form), so a document of any length takes the memory of
// its nesting only. The calls must form a document: a Key before each member of an object, the
// Begin and End calls paired, Finish after the outermost value. Non-finite numbers come out as
// the library writes them (null): callers that must not print one check first.
class JsonWriter
{
public:
    explicit JsonWriter(TextOutput& output);

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(const std::string& name);

    void Number(double value);
    void Integer(std::int64_t value);
    void Boolean(bool value);
    void String(const std::string& text);
    void Vector(const Vec3d& v); // [x, y, z]

    // The line feed that ends the document.
    void Finish();

private:
    struct Level
    {
        bool object = false;
        std::size_t members = 0; // written so far
    };

    void BeforeValue();
    void Begin(bool object, char open);
    void End(char close);
    void Scalar(const std::string& text);
    void Indent(std::size_t depth);

    TextOutput& m_output;
    std::vector<Level> m_levels; // open objects and arrays, outermost first
};
