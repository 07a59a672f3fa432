#pragma once

#include <string_view>

// The one reading of a decimal number that the command line and the track files share: an
// optional sign ('+' or '-', one of them), digits with an optional fraction and exponent as
// std::from_chars reads them in the C locale, the whole text and nothing else (no spaces, no
// "0x", no "inf" or "nan"), and a finite value (1e400 is refused, not made infinite). False,
// with value unchanged, otherwise.
bool ParseStrictNumber(std::string_view text, double& value);
