#pragma once

#include <functional>
#include <string>
#include <string_view>

// Names come from project files and track files of any origin (a Windows host's Latin-1, bytes
// cut in the middle of a character), and are stored as they came. What is shown or written for
// another program is made from them here, the stored bytes untouched.

// The UTF-8 bytes of U+FFFD, the replacement character.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Calls visit for each character of text in order, with its code point and its bytes. Each
// ill-formed part (a stray continuation byte, a sequence cut short, an overlong form, a
// surrogate, a code point above U+10FFFF) is one U+FFFD with kReplacementCharacter as its bytes,
// one per maximal subpart, as the Unicode standard recommends and common decoders do.
void ForEachCharacter(std::string_view text,
                      const std::function<void(char32_t, std::string_view)>& visit);

// text as valid UTF-8: well-formed text unchanged, each ill-formed part as U+FFFD.
std::string ValidUtf8(std::string_view text);

// text for a terminal or a one-line message: ValidUtf8, with each control character (C0, DEL,
// C1: what a terminal acts on) written as \xNN (below U+0080) or \u0080 to \u009f.
std::string VisibleText(std::string_view text);
