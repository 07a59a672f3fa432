#pragma once

#include <string>

// UTF-8 text (the program's own) to and from the UTF-16 text of the Windows wide calls.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
