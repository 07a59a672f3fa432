#include "PointsFile.h"

#include "WholeFileReader.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {
constexpr std::size_t kQuotedTokenChars = 24; // longer tokens are cut in messages
constexpr int kCoordinates = 3;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF"; // U+FEFF in UTF-8, which some editors put first

// '\r' counts as blank, which is what makes "\r\n" endings work; '\n' is absent because
// ParsePoints has already split on it.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// The token as it may appear in a one-line message: cut short, every byte that would not show
// (control bytes, and the bytes of non-ASCII characters, which may be invisible) written as
// \xHH.
std::string Quoted(std::string_view token)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    // The cut counts bytes of the token, not characters written: 24 non-ASCII bytes become 96
    // characters.
    for (std::size_t i = 0; i < token.size() && i < kQuotedTokenChars; ++i) {
        // Without the unsigned cast a byte such as 0xEF could be negative and index outside kHex;
        // as 239 it gives 'E' and 'F'.
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c < 0x20 || c >= 0x7f) {
            text += "\\x";
            text += kHex[c >> 4];
            text += kHex[c & 0xF];
        } else {
            text += static_cast<char>(c);
        }
    }
    if (token.size() > kQuotedTokenChars)
        text += "...";
    return "'" + text + "'";
}

// "'token' is not a number", and what hides in front of it when the file starts with a mark.
std::string Fault(std::string_view token, const char* what)
{
    // sizeof includes the terminating zero, hence the - 1: three bytes are compared, and a shorter
    // token simply differs.
    const bool byteOrderMark = token.substr(0, sizeof kByteOrderMark - 1) == kByteOrderMark;
    return Quoted(token) + what +
           (byteOrderMark ? " (the file starts with a byte-order mark)" : "");
}

// One coordinate: a whole finite number, optionally with a leading '+' (tokens are never empty).
bool ParseCoordinate(std::string_view token, double& value, std::string& message)
{
    std::string_view digits = token;
    // from_chars takes a leading '-' but no '+', so the plus is removed here. A lone "+" and "+-5"
    // are refused, since the latter would otherwise read as -5.
    if (digits.front() == '+') {
        digits.remove_prefix(1);
        if (digits.empty() || digits.front() == '-') {
            message = Fault(token, " is not a number");
            return false;
        }
    }
    double parsed = 0.0;
    const char* end = digits.data() + digits.size();
    const std::from_chars_result result = std::from_chars(digits.data(), end, parsed);
    // Stopping before the end means trailing characters, as in "1.5abc". An out-of-range value
    // such as "1e999" is consumed whole and passes on to its own message below.
    if (result.ptr != end ||
        (result.ec != std::errc() && result.ec != std::errc::result_out_of_range)) {
        message = Fault(token, " is not a number");
        return false;
    }
    if (result.ec == std::errc::result_out_of_range) {
        message = Fault(token, " is out of the range of a double");
        return false;
    }
    // from_chars also accepts "inf" and "nan", which must not become coordinates.
    if (!std::isfinite(parsed)) {
        message = Fault(token, " is not a finite number");
        return false;
    }
    value = parsed;
    return true;
}

// Splits a line without its comment into blank-separated tokens; at most kCoordinates + 1 are
// kept, which is enough to tell a line with too many numbers.
int SplitTokens(std::string_view line, std::string_view (&tokens)[kCoordinates + 1])
{
    int count = 0;
    std::size_t i = 0;
    // Stops after four tokens, the size of the array: "1 2 3 4 5" returns 4.
    while (i < line.size() && count <= kCoordinates) {
        while (i < line.size() && IsBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i]))
            ++i;
        // Blanks at the end of the line leave an empty run here, which is no token.
        if (i > start)
            tokens[count++] = line.substr(start, i - start);
    }
    return count;
}
} // namespace

bool ParsePoints(std::string_view text, std::vector<Vec3d>& points, PointsError& error)
{
    std::vector<Vec3d> read;
    int lineNumber = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        ++lineNumber;
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(position, end - position);
        // For a last line without '\n' this lands one past the size, which ends the loop.
        position = end + 1;
        const std::size_t comment = line.find('#');
        if (comment != std::string_view::npos)
            line = line.substr(0, comment);

        std::string_view tokens[kCoordinates + 1];
        const int count = SplitTokens(line, tokens);
        if (count == 0)
            continue;
        if (count != kCoordinates) {
            error = {lineNumber,
                     count < kCoordinates
                         ? "expected three numbers \"x y z\", found " + std::to_string(count)
                         : "expected three numbers \"x y z\", found more"};
            return false;
        }
        double coordinates[kCoordinates];
        for (int i = 0; i < kCoordinates; ++i) {
            std::string message;
            if (!ParseCoordinate(tokens[i], coordinates[i], message)) {
                error = {lineNumber, message};
                return false;
            }
        }
        // Tested before adding, so the error carries the line of the first point too many.
        if (read.size() == kMaxPathPoints) {
            error = {lineNumber, "more than " + std::to_string(kMaxPathPoints) + " points"};
            return false;
        }
        read.emplace_back(coordinates[0], coordinates[1], coordinates[2]);
    }
    if (read.size() < kMinPathPoints) {
        error = {0, "holds " + std::to_string(read.size()) + " point" +
                        (read.size() == 1 ? "" : "s") + ", a path needs " +
                        std::to_string(kMinPathPoints) + " to " + std::to_string(kMaxPathPoints)};
        return false;
    }
    // The caller's vector is replaced only here, after every check has passed.
    points = std::move(read);
    return true;
}

bool ReadPointsFile(const std::string& path, std::vector<Vec3d>& points, std::string& message)
{
    std::string text;
    if (!ReadWholeFile(path, "points file", kMaxPointsFileBytes, text, message))
        return false;
    PointsError error;
    if (!ParsePoints(text, points, error)) {
        message =
            path + (error.line > 0 ? ":" + std::to_string(error.line) : "") + ": " + error.message;
        return false;
    }
    return true;
}
