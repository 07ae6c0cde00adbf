#pragma once

#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

// Where a command writes: its results to out, warnings to err.
struct CommandIo
{
    std::ostream& out;
    std::ostream& err;
};

// A command gets the arguments after its own name and returns the exit status.
// It reports failures by throwing: UsageError (exit 2, with the usage line),
// ToolError (its own status) or EZKDBError (exit 2).
using CommandFn = int (*)(std::span<const std::string> args, CommandIo& io);

// The table of commands is also the source of "zkvol help", the manual page
// and the shell completion, so they cannot drift apart.
struct Command
{
    std::string_view name;
    std::string_view usage; // the arguments, after "zkvol <name> "
    std::string_view summary;
    CommandFn run;
    // What the command does and its options: paragraphs split by an empty
    // line, lines of at most 76 characters; a paragraph whose lines all start
    // with two spaces is shown as it stands (an example).
    std::string_view details = {};
};

// Exit statuses.
constexpr int ExitOk = 0;
constexpr int ExitNotFound = 1; // nothing found, or a check failed
constexpr int ExitError = 2;    // usage, open or query error

class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class ToolError : public std::runtime_error
{
public:
    ToolError(const std::string& message, int status = ExitError)
        : std::runtime_error(message), nStatus(status)
    {
    }
    int Status() const noexcept { return nStatus; }

private:
    int nStatus;
};

// The commands, one per *Command.cpp. To add one: declare it here and list it
// in CommandTable.cpp.
int RunTree(std::span<const std::string> args, CommandIo& io);
int RunCat(std::span<const std::string> args, CommandIo& io);
int RunImages(std::span<const std::string> args, CommandIo& io);
int RunSql(std::span<const std::string> args, CommandIo& io);
int RunCheck(std::span<const std::string> args, CommandIo& io);
int RunBuild(std::span<const std::string> args, CommandIo& io);
int RunSheet(std::span<const std::string> args, CommandIo& io);
int RunExport(std::span<const std::string> args, CommandIo& io);
int RunGrep(std::span<const std::string> args, CommandIo& io);

std::span<const Command> Commands();

// Runs "zkvol ARGS...": finds the command, runs it, turns errors into
// "zkvol: <message>" on err and an exit status.
int ZkvolMain(std::span<const std::string> args, CommandIo& io);
