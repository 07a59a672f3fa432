#pragma once

#include "OptionText.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

// Checks of command-line numbers shared by every subcommand, with messages in the words of the
// help text.

// A check that adds nothing to the option's type name in the help (the text says the range).
inline CLI::Validator Quiet(CLI::Validator validator)
{
    validator.description("");
    return validator;
}

// Bounds checked on the option's text and named as the help names them (the library's own checks
// print the largest double in full). Text that is not a number is left to the conversion.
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
