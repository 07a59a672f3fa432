#include "ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
constexpr std::size_t kErrorTail = 4096; // bytes of the child's standard error kept
constexpr int kPollForever = -1;
constexpr std::size_t kOutputBlock = 16 * 1024; // bytes of the child's output read at a time

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The last non-empty line of text.
std::string LastLine(const std::string& text)
{
    // With "ab\ncd\n", end is 4 (the d) and the line break before it is at 2, so the result is
    // substr(3, 2), "cd".
    std::size_t end = text.find_last_not_of("\r\n ");
    if (end == std::string::npos)
        return std::string();
    const std::size_t start = text.find_last_of("\r\n", end);
    return text.substr(start == std::string::npos ? 0 : start + 1,
                       end + 1 - (start == std::string::npos ? 0 : start + 1));
}
} // namespace

ChildProcess::~ChildProcess()
{
    Stop();
    delete m_savedPipeAction;
}

bool ChildProcess::Start(const std::vector<std::string>& arguments, std::string& error,
                         OutputSink output)
{
    if (m_pid >= 0 || arguments.empty()) {
        error = "a child process is already running";
        return false;
    }
    int input[2];
    int errors[2];
    int produced[2] = {-1, -1};
    if (::pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(errors, O_CLOEXEC) != 0 || (output && ::pipe2(produced, O_CLOEXEC) != 0)) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        for (int* end : {&input[0], &input[1], &errors[0], &errors[1]})
            CloseIfOpen(*end);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    if (output)
        posix_spawn_file_actions_adddup2(&actions, produced[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    std::vector<std::string> copies(arguments);
    std::vector<char*> argv;
    for (std::string& a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(errors[1]);
    CloseIfOpen(produced[1]);
    if (spawned != 0) {
        ::close(input[1]);
        ::close(errors[0]);
        CloseIfOpen(produced[0]);
        error = "cannot run " + arguments[0] + ": " + std::strerror(spawned);
        return false;
    }
    m_pid = pid;
    m_input = input[1];
    m_errors = errors[0];
    m_output = produced[0];
    m_sink = std::move(output);
    m_outputFailed = false;
    for (int end : {m_input, m_errors, m_output})
        if (end >= 0)
            ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    // A child that stops reading must make Write fail, not end this process.
    if (m_savedPipeAction == nullptr)
        m_savedPipeAction = new struct sigaction();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    m_pipeSignalSaved = ::sigaction(SIGPIPE, &ignore, m_savedPipeAction) == 0;
    m_errorTail.clear();
    return true;
}

// Takes what the child has written to its standard error and output so far; with wait, until
// it has closed both. False when poll itself fails.
bool ChildProcess::Drain(bool wait)
{
    while (m_errors >= 0 || m_output >= 0) {
        pollfd p[2];
        nfds_t count = 0;
        for (int end : {m_errors, m_output})
            if (end >= 0)
                p[count++] = {end, POLLIN, 0};
        const int ready = ::poll(p, count, wait ? kPollForever : 0);
        if (ready < 0 && errno != EINTR)
            return false;
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (p[i].revents == 0)
                continue;
            if (p[i].fd == m_errors)
                DrainErrors();
            else
                DrainOutput();
        }
        if (!wait)
            return true;
    }
    return true;
}

void ChildProcess::DrainErrors()
{
    char buffer[1024];
    while (m_errors >= 0) {
        const ssize_t got = ::read(m_errors, buffer, sizeof buffer);
        if (got > 0) {
            m_errorTail.append(buffer, static_cast<std::size_t>(got));
            if (m_errorTail.size() > kErrorTail)
                m_errorTail.erase(0, m_errorTail.size() - kErrorTail);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || errno != EAGAIN)
            CloseIfOpen(m_errors);
        return;
    }
}

// A sink that refuses a write ends the output: the child's next write to it fails.
void ChildProcess::DrainOutput()
{
    char buffer[kOutputBlock];
    while (m_output >= 0) {
        const ssize_t got = ::read(m_output, buffer, sizeof buffer);
        if (got > 0) {
            if (!m_sink(buffer, static_cast<std::size_t>(got))) {
                m_outputFailed = true;
                CloseIfOpen(m_output);
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0 || errno != EAGAIN)
            CloseIfOpen(m_output);
        return;
    }
}

bool ChildProcess::Write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && m_input >= 0 && !m_outputFailed) {
        pollfd p[3] = {{m_input, POLLOUT, 0}, {m_errors, POLLIN, 0}, {m_output, POLLIN, 0}};
        if (::poll(p, 3, kPollForever) < 0) { // a negative descriptor is left out by poll
            if (errno == EINTR)
                continue;
            return false;
        }
        if (p[1].revents != 0)
            DrainErrors();
        if (p[2].revents != 0)
            DrainOutput();
        if (p[0].revents & (POLLERR | POLLHUP))
            return false;
        if (!(p[0].revents & POLLOUT))
            continue;
        const ssize_t written = ::write(m_input, bytes, size);
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return size == 0 && !m_outputFailed;
}

bool ChildProcess::Finish(std::string& error)
{
    if (m_pid < 0) {
        error = "no child process is running";
        return false;
    }
    CloseIfOpen(m_input);
    Drain(true); // after a refused output, until the child has met the closed pipe and ended
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(m_pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    m_pid = -1;
    Stop();
    if (m_outputFailed) {
        error = "its output could not be written";
        return false;
    }
    if (waited >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return true;
    const std::string said = LastLine(m_errorTail);
    if (!said.empty())
        error = said;
    else if (waited >= 0 && WIFSIGNALED(status))
        error = std::string("ended by signal ") + std::to_string(WTERMSIG(status));
    else
        error =
            "exited with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return false;
}

void ChildProcess::Stop()
{
    CloseIfOpen(m_input);
    if (m_pid >= 0) {
        ::kill(m_pid, SIGTERM); // our own child, by its id
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    CloseIfOpen(m_errors);
    CloseIfOpen(m_output);
    if (m_pipeSignalSaved) {
        ::sigaction(SIGPIPE, m_savedPipeAction, nullptr);
        m_pipeSignalSaved = false;
    }
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}
