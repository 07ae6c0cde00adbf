#include "Args.h"
#include "Command.h"
#include "ToolSupport.h"
#include "Unit_DataBase.h"
#include "ZkdbError.h"

namespace {

constexpr int EngineCorrupt = 11; // the engine's "database disk image is malformed"

} // namespace

int RunCheck(std::span<const std::string> args, CommandIo& io)
{
    ArgList list(args);
    const bool bNoKey = list.TakeFlag("--no-key");
    const auto positionals = list.Positionals(1);

    const auto db = OpenVolumeReadOnly(positionals[0], bNoKey);
    std::unique_ptr<TZKDBTable> result;
    try {
        result = db->DB().Query("PRAGMA integrity_check");
    } catch (const EZKDBError& e) {
        // Damage bad enough to stop the check is a failed check, not a usage error.
        if ((e.Code() & 0xff) != EngineCorrupt)
            throw;
        io.out << e.Cause() << '\n';
        return ExitNotFound;
    }
    bool bOk = false;
    for (; !result->AtEnd(); result->MoveNext()) {
        const std::string line = result->GetString(0);
        bOk = line == "ok" && result->RowCount() == 1;
        io.out << line << '\n';
    }
    return bOk ? ExitOk : ExitNotFound;
}
