#include "JsonWriter.h"

#include "CommandSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace {

// Writes document through the writer, value by value, as a command streams its output.
void Stream(JsonWriter& json, const nlohmann::ordered_json& document)
{
    switch (document.type()) {
    case nlohmann::ordered_json::value_t::object:
        json.BeginObject();
        for (const auto& [key, value] : document.items()) {
            json.Key(key);
            Stream(json, value);
        }
        json.EndObject();
        return;
    case nlohmann::ordered_json::value_t::array:
        json.BeginArray();
        for (const auto& value : document)
            Stream(json, value);
        json.EndArray();
        return;
    case nlohmann::ordered_json::value_t::boolean:
        json.Boolean(document.get<bool>());
        return;
    case nlohmann::ordered_json::value_t::string:
        json.String(document.get<std::string>());
        return;
    case nlohmann::ordered_json::value_t::number_integer:
    case nlohmann::ordered_json::value_t::number_unsigned:
        json.Integer(document.get<std::int64_t>());
        return;
    default:
        json.Number(document.get<double>());
        return;
    }
}

// The streamed text is the text of the whole document as JsonText prints it, byte for byte:
// the program's outputs must not change with the way they are written.
TEST(JsonWriter, WritesTheBytesOfTheWholeDocument)
{
    using Json = nlohmann::ordered_json;
    const Json documents[] = {
        Json::object(),
        Json::array(),
        {{"length", 56.86366060962712}, {"samples", Json::array()}},
        {{"frames", {{{"time", 0.0}, {"quaternion", {1.0, -0.0, 5e-324, 1e100}}}}}},
        {{"found", false}},
        {{"a", {{"b", {{"c", {{"d", {{"e", {{"f", {{"g", {{"h", {{"i", 1}}}}}}}}}}}}}}}}}},
        {{"name", "tab\t\"quote\" back\\slash \xC3\xBC\x01"},
         {"count", 7},
         {"empty", Json::object()}},
        Json::array({Json::array(), Json::array({1.5, Json::array({-2.25})}), Json::object()}),
        {{"extremes",
          {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(), 0.1,
           123456789012345680.0, 1e-5, -7.0}}},
    };
    for (const Json& document : documents) {
        SCOPED_TRACE(document.dump());
        std::ostringstream out;
        TextOutput text("", out);
        JsonWriter json(text);
        Stream(json, document);
        json.Finish();
        text.Commit();
        EXPECT_EQ(out.str(), JsonText(document));
    }
}

} // namespace
