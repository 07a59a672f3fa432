#include "StrictNumber.h"

#include <charconv>
#include <cmath>
#include <system_error>

bool ParseStrictNumber(std::string_view text, double& value)
{
    // from_chars takes a '-' but no '+'; a '+' is taken here, and a sign after it is not.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-'))
            return false;
    }
    if (text.empty())
        return false;
    double parsed = 0.0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, parsed);
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}
