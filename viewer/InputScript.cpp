#include "InputScript.h"

#include "OptionText.h"

#include <GLFW/glfw3.h>

#include <cmath>
#include <sstream>
#include <utility>

namespace {
constexpr int kMaxWaitFrames = 100000; // bounds a run

struct NamedCode
{
    const char* name;
    int code;
};

constexpr NamedCode kKeys[] = {
    {"period", GLFW_KEY_PERIOD},       {"escape", GLFW_KEY_ESCAPE},     {"delete", GLFW_KEY_DELETE},
    {"enter", GLFW_KEY_ENTER},         {"tab", GLFW_KEY_TAB},           {"space", GLFW_KEY_SPACE},
    {"shift", GLFW_KEY_LEFT_SHIFT},    {"ctrl", GLFW_KEY_LEFT_CONTROL}, {"alt", GLFW_KEY_LEFT_ALT},
    {"backspace", GLFW_KEY_BACKSPACE}, {"slash", GLFW_KEY_SLASH},       {"f1", GLFW_KEY_F1},
};
constexpr NamedCode kButtons[] = {
    {"left", GLFW_MOUSE_BUTTON_LEFT},
    {"right", GLFW_MOUSE_BUTTON_RIGHT},
    {"middle", GLFW_MOUSE_BUTTON_MIDDLE},
};

bool KeyCode(const std::string& name, int& code)
{
    // GLFW numbers its letter keys in sequence, so 'c' gives GLFW_KEY_A + 2, which is GLFW_KEY_C.
    // Capitals match nothing here or in the table and are refused.
    if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') {
        code = GLFW_KEY_A + (name[0] - 'a');
        return true;
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        code = GLFW_KEY_0 + (name[0] - '0');
        return true;
    }
    for (const NamedCode& key : kKeys)
        if (name == key.name) {
            code = key.code;
            return true;
        }
    return false;
}

bool ButtonCode(const std::string& name, int& code)
{
    for (const NamedCode& button : kButtons)
        if (name == button.name) {
            code = button.code;
            return true;
        }
    return false;
}

// The words of a line; a word in double quotes may hold spaces.
bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& why)
{
    std::size_t i = 0;
    while (i < line.size()) {
        // A carriage return counts as a space, so a script with CRLF line ends reads the same.
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        // Only a # at the start of a word opens a comment: shot#1.png stays one word.
        if (line[i] == '#')
            break;
        std::string word;
        // A quote counts only at the start of a word. The line param "Line width" 2 gives the
        // words param, Line width and 2; two quotes with nothing between give an empty word, which
        // still counts as an argument.
        if (line[i] == '"') {
            const std::size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                why = "a quoted word has no closing quote";
                return false;
            }
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                word += line[i++];
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool Number(const std::string& text, double& value, std::string& why)
{
    if (ParseFiniteNumber(text, value))
        return true;
    why = "'" + text + "' is not a number";
    return false;
}

// How the arguments of a command are read into its line (w[0] is the command, its arguments
// follow, their count checked); false with why saying what is wrong.
using ReadArguments = bool (*)(const std::vector<std::string>& w, ScriptLine& out,
                               std::string& why);

bool ReadPosition(const std::vector<std::string>& w, ScriptLine& out, std::string& why)
{
    return Number(w[1], out.x, why) && Number(w[2], out.y, why);
}

bool ReadButton(const std::vector<std::string>& w, ScriptLine& out, std::string& why)
{
    if (ButtonCode(w[1], out.code))
        return true;
    why = "'" + w[1] + "' is not a mouse button (left, right, middle)";
    return false;
}

bool ReadKey(const std::vector<std::string>& w, ScriptLine& out, std::string& why)
{
    if (KeyCode(w[1], out.code))
        return true;
    why = "'" + w[1] + "' is not a key name";
    return false;
}

bool ReadSteps(const std::vector<std::string>& w, ScriptLine& out, std::string& why)
{
    return Number(w[1], out.x, why);
}

bool ReadFrameCount(const std::vector<std::string>& w, ScriptLine& out, std::string& why)
{
    double frames = 0.0;
    if (!Number(w[1], frames, why))
        return false;
    if (frames < 1.0 || frames > kMaxWaitFrames || frames != std::floor(frames)) {
        why = "wait-frames takes a whole number from 1 to " + std::to_string(kMaxWaitFrames);
        return false;
    }
    out.frames = static_cast<int>(frames);
    return true;
}

bool ReadText(const std::vector<std::string>& w, ScriptLine& out, std::string&)
{
    out.text = w[1];
    return true;
}

bool ReadParameter(const std::vector<std::string>& w, ScriptLine& out, std::string&)
{
    out.text = w[1];
    out.value = w[2];
    return true;
}

bool ReadCamera(const std::vector<std::string>& w, ScriptLine& out, std::string& why)
{
    return ParseCameraText(w[1], out.eye, out.target, out.fovY, why);
}

// Every command of a script: its word, the line it makes, its number of arguments.
struct ScriptCommand
{
    const char* word;
    ScriptLine::Kind kind;
    std::size_t arguments;
    ReadArguments read;
};
constexpr ScriptCommand kCommands[] = {
    {"move", ScriptLine::Move, 2, ReadPosition},
    {"press", ScriptLine::Press, 1, ReadButton},
    {"release", ScriptLine::Release, 1, ReadButton},
    {"key", ScriptLine::KeyTap, 1, ReadKey},
    {"key-down", ScriptLine::KeyDown, 1, ReadKey},
    {"key-up", ScriptLine::KeyUp, 1, ReadKey},
    {"scroll", ScriptLine::Scroll, 1, ReadSteps},
    {"wait-frames", ScriptLine::WaitFrames, 1, ReadFrameCount},
    {"screenshot", ScriptLine::Screenshot, 1, ReadText},
    {"save-as", ScriptLine::SaveAs, 1, ReadText},
    {"open", ScriptLine::Open, 1, ReadText},
    {"type", ScriptLine::Type, 1, ReadText},
    {"param", ScriptLine::SetParam, 2, ReadParameter},
    {"camera", ScriptLine::PlaceCamera, 1, ReadCamera},
};

bool ParseLine(const std::vector<std::string>& w, ScriptLine& out, std::string& why)
{
    const std::string& command = w[0];
    for (const ScriptCommand& c : kCommands) {
        if (command != c.word)
            continue;
        out.kind = c.kind;
        if (w.size() - 1 != c.arguments) {
            why = "'" + command + "' takes " + std::to_string(c.arguments) + " argument" +
                  (c.arguments == 1 ? "" : "s");
            return false;
        }
        return c.read(w, out, why);
    }
    why = "unknown command '" + command + "'";
    return false;
}
} // namespace

bool ParseScript(const std::string& text, const std::string& name, std::vector<ScriptLine>& lines,
                 std::string& error)
{
    std::vector<ScriptLine> parsed;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so the number in an error matches the one a text
        // editor shows.
        ++number;
        std::vector<std::string> words;
        std::string why;
        ScriptLine entry;
        entry.line = number;
        // A line without words skips ParseLine, which reads w[0] unchecked.
        if (!SplitWords(line, words, why) || (!words.empty() && !ParseLine(words, entry, why))) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        if (!words.empty())
            parsed.push_back(std::move(entry));
    }
    // Handed over only once the whole script has parsed: after a failure lines is as the caller
    // passed it. An empty script succeeds with an empty list.
    lines = std::move(parsed);
    return true;
}
