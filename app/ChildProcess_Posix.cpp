/*
 * Runs a program with pipes on its standard input and standard error, and feeds it data without
 * letting either pipe block both sides. Start spawns the child and takes over SIGPIPE, Write polls
 * both pipes so that error text is read while data goes out, and Finish closes the input, reads
 * the errors to their end and reaps the child. Stop is the shared cleanup: it ends a child still
 * recorded in m_pid, closes what is open and restores SIGPIPE. A descriptor or process id of -1
 * marks something already released.
 */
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

bool ChildProcess::Start(const std::vector<std::string>& arguments, std::string& error)
{
    if (m_pid >= 0 || arguments.empty()) {
        error = "a child process is already running";
        return false;
    }
    int input[2];
    int errors[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        ::close(input[0]);
        ::close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 stay open across the exec, while the O_CLOEXEC originals close, so
    // the child holds no spare pipe end that would hide an end of file.
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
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
    // posix_spawnp returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(input[1]);
        ::close(errors[0]);
        error = "cannot run " + arguments[0] + ": " + std::strerror(spawned);
        return false;
    }
    m_pid = pid;
    m_input = input[1];
    m_errors = errors[0];
    ::fcntl(m_input, F_SETFL, ::fcntl(m_input, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_errors, F_SETFL, ::fcntl(m_errors, F_GETFL) | O_NONBLOCK);
    // A child that stops reading must make Write fail, not end this process.
    if (m_savedPipeAction == nullptr)
        m_savedPipeAction = new struct sigaction();
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    m_pipeSignalSaved = ::sigaction(SIGPIPE, &ignore, m_savedPipeAction) == 0;
    m_errorTail.clear();
    return true;
}

void ChildProcess::DrainErrors(bool wait)
{
    char buffer[1024];
    // The descriptor does not block: without wait the loop ends at EAGAIN, with wait it polls
    // until the child's side closes.
    while (m_errors >= 0) {
        const ssize_t got = ::read(m_errors, buffer, sizeof buffer);
        if (got > 0) {
            m_errorTail.append(buffer, static_cast<std::size_t>(got));
            // Keeps the newest bytes: the front is erased, since the last line is what Finish
            // reports.
            if (m_errorTail.size() > kErrorTail)
                m_errorTail.erase(0, m_errorTail.size() - kErrorTail);
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN && wait) {
            pollfd p = {m_errors, POLLIN, 0};
            ::poll(&p, 1, kPollForever);
            continue;
        }
        if (got == 0)
            CloseIfOpen(m_errors);
        return;
    }
}

bool ChildProcess::Write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0 && m_input >= 0) {
        // Both pipes are watched: a child stuck writing to a full error pipe would stop reading
        // its input, and the two processes would wait for each other.
        pollfd p[2] = {{m_input, POLLOUT, 0}, {m_errors, POLLIN, 0}};
        if (::poll(p, m_errors >= 0 ? 2 : 1, kPollForever) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // With m_errors closed only p[0] is polled and p[1].revents keeps its initial 0.
        if (p[1].revents != 0)
            DrainErrors(false);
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
    return size == 0;
}

bool ChildProcess::Finish(std::string& error)
{
    if (m_pid < 0) {
        error = "no child process is running";
        return false;
    }
    CloseIfOpen(m_input);
    // Reading to the end comes before waitpid, because a child blocked on a full error pipe could
    // not exit.
    DrainErrors(true);
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(m_pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // The child is reaped, so Stop must not signal an id the system may have given to another
    // process.
    m_pid = -1;
    Stop();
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
    if (m_pipeSignalSaved) {
        ::sigaction(SIGPIPE, m_savedPipeAction, nullptr);
        m_pipeSignalSaved = false;
    }
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}
