#pragma once

// The window's tests run qzhost under an X server of their own: Xvfb started with -displayfd,
// so that it picks a free display and says which, and stopped when the test ends.

#include "CapturedRun.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace windowtest {
constexpr int kServerStartMillis = 20000; // bound on Xvfb's announcement of its display
constexpr int kProcessMillis = 120000;    // bound on one run of qzhost (ASan, two slow cores)

// Waits up to millis for pid; kills it when it does not end.
inline int WaitBounded(pid_t pid, int millis)
{
    int status = 0;
    for (int waited = 0; waited < millis; waited += 10) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The environment of this process with DISPLAY replaced and, given a folder, the user's
// settings folder (XDG_CONFIG_HOME) there: a run never reads or writes the settings of the user
// who runs the tests.
inline std::vector<std::string> EnvironmentWith(const std::string& display,
                                                const std::string& settings = "")
{
    std::vector<std::string> variables;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string variable(*e);
        if (variable.rfind("DISPLAY=", 0) != 0 && variable.rfind("XDG_CONFIG_HOME=", 0) != 0)
            variables.push_back(variable);
    }
    variables.push_back("DISPLAY=" + display);
    if (!settings.empty())
        variables.push_back("XDG_CONFIG_HOME=" + settings);
    return variables;
}

inline pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& outPath, const std::string& errPath)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> a = args;
    std::vector<char*> argv;
    for (std::string& s : a)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> e = env;
    std::vector<char*> envp;
    for (std::string& s : e)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    const int spawned =
        posix_spawnp(&pid, a[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// Xvfb on a display it chooses; stopped by the destructor.
class XServer
{
public:
    XServer(const TestFolder& folder, const std::string& screen = "1024x768x24")
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        m_pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                       "-nolisten", "tcp"},
                      EnvironmentWith(""), folder.Path("xvfb.out"), folder.Path("xvfb.err"));
        close(fds[1]);
        std::string number;
        for (int waited = 0; m_pid > 0 && waited < kServerStartMillis;) {
            pollfd p{fds[0], POLLIN, 0};
            const int ready = poll(&p, 1, 100);
            waited += 100;
            if (ready <= 0)
                continue;
            char c = 0;
            const ssize_t got = read(fds[0], &c, 1);
            if (got <= 0)
                break;
            if (c == '\n') {
                m_display = ":" + number;
                break;
            }
            number += c;
        }
        close(fds[0]);
        m_log = folder.Path("xvfb.err");
    }
    ~XServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            WaitBounded(m_pid, kServerStartMillis);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return !m_display.empty(); }
    const std::string& Display() const { return m_display; }
    std::string Log() const { return ReadWholeFile(m_log); }

private:
    pid_t m_pid = -1;
    std::string m_display;
    std::string m_log;
};

// Debian's openbox managing the display, as a user's desktop does (it takes Alt with the left
// button to move windows); started once it says it manages the screen, stopped by the
// destructor. Its settings come from the test's folder, none from the user's.
class WindowManager
{
public:
    WindowManager(const TestFolder& folder, const std::string& display)
    {
        const std::vector<std::string> env = EnvironmentWith(display, folder.Path("settings"));
        m_pid = Spawn({"openbox", "--sm-disable"}, env, folder.Path("openbox.out"),
                      folder.Path("openbox.err"));
        m_log = folder.Path("openbox.err");
        // The manager marks the root window with _NET_SUPPORTING_WM_CHECK once it runs.
        for (int waited = 0; m_pid > 0 && waited < kServerStartMillis; waited += 100) {
            const pid_t probe = Spawn({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env,
                                      folder.Path("xprop.out"), folder.Path("xprop.err"));
            if (probe > 0 && WaitBounded(probe, kServerStartMillis) == 0 &&
                ReadWholeFile(folder.Path("xprop.out")).find("window id") != std::string::npos) {
                m_running = true;
                break;
            }
            usleep(100000);
        }
    }
    ~WindowManager()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            WaitBounded(m_pid, kServerStartMillis);
        }
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    bool Running() const { return m_running; }
    std::string Log() const { return ReadWholeFile(m_log); }

private:
    pid_t m_pid = -1;
    bool m_running = false;
    std::string m_log;
};

// Runs a program on the display and waits for it (bounded).
inline ProcessResult RunOnDisplay(const std::vector<std::string>& args, const std::string& display,
                                  const TestFolder& folder, int millis = kProcessMillis)
{
    ProcessResult result;
    const std::string outPath = folder.Path("run.out");
    const std::string errPath = folder.Path("run.err");
    const pid_t pid =
        Spawn(args, EnvironmentWith(display, folder.Path("settings")), outPath, errPath);
    if (pid <= 0)
        return result;
    result.status = WaitBounded(pid, millis);
    result.out = ReadWholeFile(outPath);
    result.err = ReadWholeFile(errPath);
    return result;
}
} // namespace windowtest
