/*
 * Turns a command line into one command call and an exit status. ZkvolMain reads the options
 * before the command name, answers help and version itself, and otherwise finds the entry in the
 * command table and hands it to RunCommand, which maps exceptions to a message and a status. An
 * unknown name goes to UnknownCommand, which may suggest a close one. Help that was asked for goes
 * to out with status 0; usage shown because of a mistake goes to err with status 2, so redirected
 * results stay free of it.
 */
#include "Command.h"

#include "DataProvider/connection/ZkdbError.h"
#include "HelpText.h"
#include "TerminalText.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

void PrintUsage(std::ostream& os)
{
    os << "usage: zkvol [--no-key] COMMAND ARGS...\n"
          "       zkvol help [COMMAND]\n"
          "       zkvol --version\n"
          "The volume key comes from ZKVIEWER_VOLUME_KEY or ZKVIEWER_VOLUME_KEY_FILE;\n"
          "--no-key opens or makes a plain volume.\n\ncommands:\n";
    for (const Command& c : Commands())
        os << "  zkvol " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
}

void PrintFullHelp(std::ostream& os)
{
    PrintUsage(os);
    os << "\nThe volume key:\n"
       << helptext::KeySettings() << "\n\nExit status:\n"
       << helptext::ExitStatus() << "\n\n\"zkvol help COMMAND\" tells more about a command.\n";
}

// The usage line leaves out the global --no-key form, because a command that takes the flag names
// it in its own usage text.
void PrintCommandHelp(std::ostream& os, const Command& c)
{
    os << "usage: zkvol " << c.name << ' ' << c.usage << "\n\n" << c.summary << '\n';
    if (!c.details.empty())
        os << '\n' << c.details << '\n';
}

// Compares whole names, case included, and returns null when none matches; the pointer stays valid
// because the table is static.
const Command* FindCommand(std::string_view name)
{
    for (const Command& c : Commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

// Edits (insert, delete, replace, swap two neighbours) from a to b.
std::size_t EditDistance(std::string_view a, std::string_view b)
{
    // d[i][j] is the distance between the first i bytes of a and the first j bytes of b. Row 0 and
    // column 0 stand for an empty prefix, hence the extra one in both sizes.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // In order: delete a byte of a, insert a byte of b, or replace one, which is free when
            // the two are equal.
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1,
                                d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // A swap counts as one edit instead of two: "gerp" is 1 away from "grep", which keeps
            // it within the limit of 1 for a four-letter name. The tests on i and j keep the
            // indexes from going below zero.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The command a mistyped name most likely meant: at most two edits away
// (one for short names), and nearer than any other.
const Command* NearestCommand(std::string_view name)
{
    // Longer names are no command name mistyped; nor worth the table.
    if (name.empty() || name.size() > 32)
        return nullptr;
    const Command* nearest = nullptr;
    // Starts one past the limit, so only a distance within it can set nearest: 2 for names of up
    // to four bytes, 3 for longer ones.
    std::size_t best = (name.size() <= 4 ? 1 : 2) + 1;
    int atBest = 0;
    for (const Command& c : Commands()) {
        const std::size_t distance = EditDistance(name, c.name);
        if (distance < best) {
            best = distance;
            nearest = &c;
            atBest = 1;
        } else if (distance == best) {
            // Also counts commands exactly one past the limit, which does no harm: nearest is
            // still null then, and a closer command sets the count back to 1.
            ++atBest;
        }
    }
    // A tie gives no suggestion: "shexk" is two edits from both "check" and "sheet".
    return atBest == 1 ? nearest : nullptr;
}

int UnknownCommand(std::string_view name, CommandIo& io)
{
    // The name is the user's input and is escaped; the suggestion comes from the table and is
    // printed as it is.
    io.err << "zkvol: unknown command: " << TerminalSafe(name);
    if (const Command* nearest = NearestCommand(name))
        io.err << "; did you mean " << nearest->name << '?';
    io.err << '\n';
    PrintUsage(io.err);
    return ExitError;
}

int RunCommand(const Command& command, std::span<const std::string> args, CommandIo& io)
{
    // Messages carry names from volumes and paths from the user: never let
    // them steer the terminal.
    const auto say = [&io](std::string_view message) {
        io.err << "zkvol: " << TerminalSafe(message) << '\n';
    };
    // The handler for std::exception has to stay last: UsageError, ToolError and std::bad_alloc
    // derive from it and would otherwise lose their usage line, own status or wording.
    try {
        return command.run(args, io);
    } catch (const UsageError& e) {
        say(e.what());
        io.err << "usage: zkvol " << command.name << ' ' << command.usage << '\n';
        return ExitError;
    } catch (const ToolError& e) {
        say(e.what());
        // The one handler whose status varies: a command that found nothing throws ToolError with
        // ExitNotFound, so scripts can tell 1 from the 2 of a real error.
        return e.Status();
    } catch (const EZKDBError& e) {
        say(e.Describe());
        return ExitError;
    } catch (const std::bad_alloc&) {
        say("out of memory");
        return ExitError;
    } catch (const std::exception& e) {
        say(e.what());
        return ExitError;
    }
}

} // namespace

int ZkvolMain(std::span<const std::string> args, CommandIo& io)
{
    // Options before the command: --no-key goes on to the command.
    bool bNoKey = false;
    std::size_t first = 0;
    // Stops at the first argument without a leading dash, which is the command name; dashes after
    // it are left to the command. --version and help act as soon as they are met, so later
    // arguments are not looked at.
    for (; first < args.size() && args[first].starts_with('-'); ++first) {
        const std::string& option = args[first];
        if (option == "--no-key") {
            bNoKey = true;
        } else if (option == "--version") {
            io.out << "zkvol " << helptext::Version() << '\n';
            return ExitOk;
        } else if (option == "--help" || option == "-h") {
            PrintFullHelp(io.out);
            return ExitOk;
        } else {
            io.err << "zkvol: unknown option: " << TerminalSafe(option) << '\n';
            PrintUsage(io.err);
            return ExitError;
        }
    }
    // Reached with no arguments at all and also with --no-key alone.
    if (first == args.size()) {
        PrintUsage(io.err);
        return ExitError;
    }
    const std::string& name = args[first];
    // first is below args.size() here, so the subspan is valid, and empty when the name came last.
    const auto rest = args.subspan(first + 1);
    if (name == "help") {
        if (rest.empty()) {
            PrintFullHelp(io.out);
            return ExitOk;
        }
        if (rest.size() > 1) {
            io.err << "zkvol: help takes one command name\nusage: zkvol help [COMMAND]\n";
            return ExitError;
        }
        const Command* command = FindCommand(rest[0]);
        if (!command)
            return UnknownCommand(rest[0], io);
        PrintCommandHelp(io.out, *command);
        return ExitOk;
    }
    const Command* command = FindCommand(name);
    if (!command)
        return UnknownCommand(name, io);
    std::vector<std::string> commandArgs;
    if (bNoKey) {
        // Looks for the flag in the usage text, so a command that cannot take it is refused here
        // by name instead of being run with it.
        if (command->usage.find("--no-key") == std::string_view::npos) {
            io.err << "zkvol: --no-key does not apply to " << command->name << '\n';
            return ExitError;
        }
        // Goes in front of the command's own arguments, so "zkvol --no-key tree V" runs exactly as
        // "zkvol tree --no-key V" does.
        commandArgs.emplace_back("--no-key");
    }
    commandArgs.insert(commandArgs.end(), rest.begin(), rest.end());
    // The command sees only a span over commandArgs, which lives until this call has returned.
    return RunCommand(*command, commandArgs, io);
}
