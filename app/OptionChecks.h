#pragma once

#include "OptionText.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

// Checks of command-line numbers shared by every subcommand, with messages in the words of the
// help text. The parser prefixes each message with the option's name.

// A check that adds nothing to the option's type name in the help (the text says the range).
inline CLI::Validator Quiet(CLI::Validator validator)
{
    validator.description("");
    return validator;
}

// A number option's value: decimal, finite and at most kLargestOptionNumber in size.
inline const CLI::Validator
    kFinite([](std::string& text) { return OptionNumberFault(text, false); }, "");

// Bounds checked on the option's text and named as the help names them (the library's own checks
// print the largest double in full). Text that is not a number is left to kFinite, checked first.
inline CLI::Validator Bounded(std::function<bool(double)> inside, const std::string& range)
{
    return CLI::Validator(
        [inside, range](std::string& text) {
            double value = 0.0;
            if (!ParseFiniteNumber(text, value) || inside(value))
                return std::string();
            return "must be " + range + ": " + text;
        },
        "");
}

inline const CLI::Validator kZeroOrMore = Bounded([](double v) { return v >= 0.0; }, "0 or more");
inline const CLI::Validator kAboveZero = Bounded([](double v) { return v > 0.0; }, "above 0");
inline const CLI::Validator kZeroToOne =
    Bounded([](double v) { return v >= 0.0 && v <= 1.0; }, "from 0 to 1");

// Indices (of objects, of lines of a file) run from 0 to this; it fits every build's size_t.
constexpr long long kLargestIndex = 2147483647;

// A whole-number option from low to high: decimal digits only. The text is rewritten in plain
// digits, since the parser's own conversion reads a leading 0 as octal ("010" is 8); give it to
// transform(), as check() would not keep the rewrite.
inline CLI::Validator WholeNumber(long long low, long long high)
{
    const std::string range = low == 0 && high == kLargestIndex
                                  ? std::string("0 or more")
                                  : std::to_string(low) + " to " + std::to_string(high);
    return CLI::Validator(
        [low, high, range](std::string& text) {
            if (!IsWholeNumberText(text))
                return OptionNumberFault(text, true);
            long long value = 0;
            if (!ParseWholeNumber(text, value) || value < low || value > high)
                return "must be " + range + ": " + text; // digits beyond a long long included
            text = std::to_string(value);
            return std::string();
        },
        "");
}
