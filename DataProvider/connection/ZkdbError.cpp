/*
 * Sorts the engine's result codes into the kinds a window decides on, and builds the provider's
 * exception, whose code-only constructor derives its kind that way.
 */
#include "DataProvider/connection/ZkdbError.h"

#include <zkdb.h>

#include <utility>

TZKDBErrorKind KindOfEngineCode(int code) noexcept
{
    // Compared whole, before the mask below: its low byte alone is plain SQLITE_READONLY, which
    // would end as Other.
    if (code == SQLITE_READONLY_ROLLBACK)
        return TZKDBErrorKind::UnfinishedWrite;
    // Extended codes carry the primary code in their low byte: SQLITE_IOERR_READ, 266, masks to
    // 10, SQLITE_IOERR, and so gives CannotOpen.
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return TZKDBErrorKind::WrongKeyOrForeign;
    case SQLITE_CORRUPT:
    case SQLITE_TOOBIG:
    case SQLITE_FORMAT:
    case SQLITE_RANGE:
        return TZKDBErrorKind::Damaged;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR:
    case SQLITE_AUTH:
    case SQLITE_NOLFS:
        return TZKDBErrorKind::CannotOpen;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return TZKDBErrorKind::Busy;
    case SQLITE_INTERRUPT:
        return TZKDBErrorKind::TooLong;
    case SQLITE_NOMEM:
        return TZKDBErrorKind::OutOfMemory;
    default:
        return TZKDBErrorKind::Other;
    }
}

EZKDBError::EZKDBError(const std::string& message, std::string cause, int code)
    : EZKDBError(KindOfEngineCode(code), message, std::move(cause), code)
{
}

EZKDBError::EZKDBError(TZKDBErrorKind kind, const std::string& message, std::string cause, int code)
    : std::runtime_error(message), strCause(std::move(cause)), nCode(code), eKind(kind)
{
}

std::string EZKDBError::Describe() const
{
    if (strCause.empty())
        return what();
    return std::string(what()) + ": " + strCause;
}
