/*
 * Creates scratch folders and runs child programs for tests through POSIX calls. RunProgram sets
 * up the output redirections, argument list and environment first, then spawns the child and
 * blocks until it ends, so both output files are complete when it returns.
 */
#include "TestPlatform.h"

#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::string MakeTemporaryFolder(const std::string& prefix)
{
    // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string
    // and they must come last.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

long ProcessId()
{
    return static_cast<long>(::getpid());
}

int RunProgram(const std::string& program, const std::vector<std::string>& args,
               const std::string& outPath, const std::string& errPath,
               const std::vector<std::string>& environment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The program name becomes argv[0]. The strings are copied because argv takes non-const
    // pointers, and the vector must not change once those pointers are taken.
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentCopy(environment);
    std::vector<char*> envp;
    for (std::string& e : environmentCopy)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(),
                                     environment.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    // A child killed by a signal has no exit status, so WIFEXITED is false and the result is -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool HasPosixPermissions()
{
    return true;
}
