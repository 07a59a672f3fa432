#pragma once

#include <stdexcept>
#include <string>

// How a command ends when it cannot do its work. The message is the one line the program prints
// on standard error; it names the file (and the line, for text input) and the fault.
class CommandError : public std::runtime_error
{
public:
    enum Kind { Failure = 1, Usage = 2 }; // the program's exit status for each kind

    CommandError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind)
    {
    }
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

[[noreturn]] inline void Fail(const std::string& message)
{
    throw CommandError(CommandError::Failure, message);
}

[[noreturn]] inline void FailUsage(const std::string& message)
{
    throw CommandError(CommandError::Usage, message);
}
