#include "DynamicModule.h"
#include "WideText.h"

#include <windows.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace {
constexpr DWORD kLongPathCharacters = 32768; // the longest path the wide calls accept

std::string SystemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : std::wstring();
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                                message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    if (message.empty())
        return "system error " + std::to_string(code);
    return Utf8FromWide(message) + " (error " + std::to_string(code) + ")";
}
} // namespace

const char* ModuleFileSuffix()
{
    return ".dll";
}

void* OpenModule(const std::string& path, std::string& error)
{
    // An absolute path: a bare name would make the loader search the system folders instead.
    std::error_code code;
    const std::filesystem::path absolute = std::filesystem::absolute(WideFromUtf8(path), code);
    const std::wstring file = code ? WideFromUtf8(path) : absolute.wstring();
    // LoadLibraryW, except that the DLLs the module needs are looked for in its own folder first,
    // as they would be for a module installed beside the host's DLLs.
    HMODULE module = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr)
        error = SystemMessage(GetLastError());
    return reinterpret_cast<void*>(module);
}

void* ModuleSymbol(void* module, const char* name)
{
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseModule(void* module)
{
    FreeLibrary(static_cast<HMODULE>(module));
}

std::string ExecutableFolder()
{
    std::vector<wchar_t> name(kLongPathCharacters);
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), kLongPathCharacters);
    if (length == 0 || length >= kLongPathCharacters)
        return std::string();
    const std::filesystem::path executable(std::wstring(name.data(), length));
    return Utf8FromWide(executable.parent_path().wstring());
}
