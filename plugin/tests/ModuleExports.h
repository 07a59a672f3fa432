#pragma once

#include <set>
#include <string>

// The names a shared library or module file exports, read from the file itself (its dynamic
// symbol table on ELF, its export table on PE): what another library can bind to. Empty when the
// file is not one of this platform's format.
std::set<std::string> ExportedNames(const std::string& path);
