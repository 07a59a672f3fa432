#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct sigaction;

// A program run as a child process that reads what this process writes to its standard input.
// Its standard output goes to the output sink when one is given (read while the input is
// written, so neither side waits on the other), and is discarded otherwise; the end of its
// standard error is kept for the message when it fails. The platform's file
// (ChildProcess_Posix.cpp) implements it.
class ChildProcess
{
public:
    ChildProcess() = default;
    // A child still running is stopped and waited for.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Takes the bytes of the child's standard output in order; false (a failed write) stops the
    // child, and Write and Finish then fail with the sink's own message, which it keeps.
    using OutputSink = std::function<bool(const void* data, std::size_t size)>;

    // Starts arguments[0] (looked up on the search path when it names no folder) with the
    // arguments as they are: no shell sees them. False with a message otherwise.
    bool Start(const std::vector<std::string>& arguments, std::string& error,
               OutputSink output = nullptr);
    // Writes all of data to the child's input; false when the child no longer reads it.
    bool Write(const void* data, std::size_t size);
    // Closes the child's input, takes the rest of its output and waits for it to end; false
    // with a message (the last line it wrote to its standard error, or how it ended) unless it
    // exited with status 0 and the sink took all of its output.
    bool Finish(std::string& error);
    // Whether the output sink refused a write (its message says why).
    bool OutputFailed() const { return m_outputFailed; }

private:
    bool Drain(bool wait);
    void DrainErrors();
    void DrainOutput();
    void Stop();

    int m_pid = -1;    // the child, -1 when none is running
    int m_input = -1;  // write end of its standard input
    int m_errors = -1; // read end of its standard error
    int m_output = -1; // read end of its standard output, when there is a sink
    OutputSink m_sink;
    bool m_outputFailed = false;
    std::string m_errorTail; // the last bytes it wrote there
    bool m_pipeSignalSaved = false;
    struct sigaction* m_savedPipeAction = nullptr; // owned; what SIGPIPE did before Start
};

// True when this process's standard error is a terminal (progress is shown there).
bool StandardErrorIsTerminal();
