/*
 * Creates scratch folders and runs child programs for tests through the Win32 wide-character
 * calls, converting from UTF-8 on the way in. RunProgram has to join the arguments into one
 * command line, since Windows passes no argument array, and QuotedArgument makes the child's
 * parser split it back into the same pieces. The child inherits the two output handles, and the
 * parent waits for it before closing its own copies.
 */
#include "TestPlatform.h"
#include "WideText.h"

#include <windows.h>

#include <filesystem>
#include <system_error>

namespace {
constexpr int kFolderAttempts = 1000; // names tried before giving up

// One argument quoted for CommandLineToArgvW and the C runtime's parser: backslashes are
// literal except before a quote, where they are doubled along with the quote's own escape.
std::wstring QuotedArgument(const std::wstring& argument)
{
    // An empty argument goes on to be quoted: it becomes a bare pair of quotes and so keeps its
    // place in the list.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A run of n backslashes before a quote becomes 2n+1: for a\"b the single backslash turns
        // into three, which the parser reads as one backslash and a literal quote.
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

HANDLE InheritableOutput(const std::string& path)
{
    // The TRUE marks the handle as inheritable; without it the child could not use the handle even
    // though CreateProcessW is told to inherit.
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &security, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}
} // namespace

std::string MakeTemporaryFolder(const std::string& prefix)
{
    std::error_code code;
    const std::filesystem::path base = std::filesystem::temp_directory_path(code);
    if (code)
        return std::string();
    const unsigned long seed = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
        const std::filesystem::path folder =
            base / (prefix + std::to_string(GetCurrentProcessId()) + "_" +
                    std::to_string(seed + static_cast<unsigned long>(attempt)));
        // CreateDirectoryW fails on an existing name, so success proves that the folder is new.
        // Only a name collision is worth another attempt; other errors would repeat.
        if (CreateDirectoryW(folder.wstring().c_str(), nullptr))
            return Utf8FromWide(folder.wstring());
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return std::string();
    }
    return std::string();
}

long ProcessId()
{
    return static_cast<long>(GetCurrentProcessId());
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& outPath, const std::string& errPath,
               const std::vector<std::string>& environment)
{
    const std::wstring application = WideFromUtf8(program);
    // The program is quoted like an argument, so a path with spaces stays one token. The string is
    // kept modifiable because CreateProcessW may write into the command line.
    std::wstring commandLine = QuotedArgument(application);
    for (const std::string& a : args)
        commandLine += L" " + QuotedArgument(WideFromUtf8(a));

    // The environment block: NAME=value entries, each ended by a zero, and a final zero.
    std::wstring block;
    for (const std::string& e : environment)
        block += WideFromUtf8(e) + L'\0';
    block += L'\0';

    HANDLE out = InheritableOutput(outPath);
    HANDLE err = InheritableOutput(errPath);
    int result = -1;
    // If either file could not be opened nothing is started, result stays -1, and the handle that
    // did open is still closed below.
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        // No application name: a program without a folder is searched for on the PATH.
        if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT, environment.empty() ? nullptr : block.data(),
                           nullptr, &startup, &process)) {
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code))
                result = static_cast<int>(code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    if (out != INVALID_HANDLE_VALUE)
        CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE)
        CloseHandle(err);
    return result;
}

bool HasPosixPermissions()
{
    return false;
}
