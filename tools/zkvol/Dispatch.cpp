#include "Command.h"

#include "ZkdbError.h"

#include <new>

namespace {

void PrintUsage(std::ostream& os)
{
    os << "usage: zkvol COMMAND ARGS...\n"
          "The volume key comes from ZKVIEWER_VOLUME_KEY or ZKVIEWER_VOLUME_KEY_FILE;\n"
          "--no-key opens or makes a plain volume.\n\ncommands:\n";
    for (const Command& c : Commands())
        os << "  zkvol " << c.name << ' ' << c.usage << "\n      " << c.summary << '\n';
}

const Command* FindCommand(std::string_view name)
{
    for (const Command& c : Commands()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

} // namespace

int ZkvolMain(std::span<const std::string> args, CommandIo& io)
{
    if (args.empty()) {
        PrintUsage(io.err);
        return ExitError;
    }
    if (args[0] == "help" || args[0] == "--help" || args[0] == "-h") {
        PrintUsage(io.out);
        return ExitOk;
    }
    const Command* command = FindCommand(args[0]);
    if (!command) {
        io.err << "zkvol: unknown command: " << args[0] << '\n';
        PrintUsage(io.err);
        return ExitError;
    }
    try {
        return command->run(args.subspan(1), io);
    } catch (const UsageError& e) {
        io.err << "zkvol: " << e.what() << "\nusage: zkvol " << command->name << ' '
               << command->usage << '\n';
        return ExitError;
    } catch (const ToolError& e) {
        io.err << "zkvol: " << e.what() << '\n';
        return e.Status();
    } catch (const EZKDBError& e) {
        io.err << "zkvol: " << e.Describe() << '\n';
        return ExitError;
    } catch (const std::bad_alloc&) {
        io.err << "zkvol: out of memory\n";
        return ExitError;
    } catch (const std::exception& e) {
        io.err << "zkvol: " << e.what() << '\n';
        return ExitError;
    }
}
