#include "Args.h"
#include "Command.h"
#include "DataProvider/connection/SchemaCheck.h"
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeErrors.h"
#include "TerminalText.h"
#include "ToolSupport.h"

#include <zkdb.h>

#include <optional>

namespace {

// Failures that say nothing of the volume itself: the check could not run
// here and now (locked, out of memory, unreadable, too long, a journal to be
// rolled back first). Any other failure comes from what the volume holds.
bool FailureOfTheRun(int code)
{
    for (const int c :
         {SQLITE_BUSY, SQLITE_LOCKED, SQLITE_NOMEM, SQLITE_READONLY, SQLITE_INTERRUPT, SQLITE_IOERR,
          SQLITE_FULL, SQLITE_CANTOPEN, SQLITE_PERM, SQLITE_MISUSE, SQLITE_NOLFS, SQLITE_AUTH})
        if (code == c)
            return true;
    return false;
}

} // namespace

int RunCheck(std::span<const std::string> args, CommandIo& io)
{
    ArgList list(args);
    const bool bNoKey = list.TakeFlag("--no-key");
    const auto positionals = list.Positionals(1);

    // Something that is not a volume fails the check; an empty file would
    // otherwise pass as an empty database.
    if (const auto reason = NotAVolume(positionals[0])) {
        io.out << *reason << '\n';
        return ExitNotFound;
    }
    const auto db = OpenVolumeReadOnly(positionals[0], bNoKey, true);
    std::unique_ptr<TZKDBTable> result;
    // What every other command refuses fails the check with the same words,
    // sound pages or not.
    std::optional<std::string> refusal;
    try {
        result = db->DB().Query("PRAGMA integrity_check");
        try {
            CheckVolumeSchema(db->DB());
        } catch (const EVolumeRefused& e) {
            refusal = e.Describe();
        }
    } catch (const EZKDBError& e) {
        // Damage bad enough to stop the check (a malformed page, an oversized
        // value, an unknown collation, an unsupported file format) is a failed
        // check, not a usage error. A foreign file and a wrong key look the
        // same from here.
        const int code = e.Code() & 0xff;
        if (code == SQLITE_NOTADB) {
            io.out << "not a volume, or not under this key: " << e.Cause() << '\n';
            return ExitNotFound;
        }
        if (FailureOfTheRun(code))
            throw;
        io.out << TerminalSafe(e.Cause()) << '\n';
        return ExitNotFound;
    }
    bool bOk = false;
    for (; !result->AtEnd(); result->MoveNext()) {
        const std::string line = result->GetString(0);
        bOk = line == "ok" && result->RowCount() == 1;
        // Problem lines name the volume's own tables and indexes; a refused
        // volume is not "ok", whatever its pages.
        if (!bOk || !refusal)
            io.out << TerminalSafe(line) << '\n';
    }
    if (refusal)
        io.out << TerminalSafe(*refusal) << '\n';
    return bOk && !refusal ? ExitOk : ExitNotFound;
}
