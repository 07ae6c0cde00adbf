#pragma once

#include <stdexcept>
#include <string>

// What went wrong, in the terms a window decides on. The engine's own result
// codes stay inside the data provider; the windows look only at kinds.
enum class TZKDBErrorKind
{
    Other,              // nothing a window tells apart
    NotFound,           // the file is gone, or is a folder
    NotAVolume,         // certainly no volume, from its first bytes
    PlainDatabase,      // a plain SQLite database, not a volume
    WrongKeyOrForeign,  // the first page does not decipher: a wrong key or a foreign file
    Damaged,            // malformed pages or values past any limit
    CannotOpen,         // the file cannot be opened or read (permissions, path, read error)
    Busy,               // another program holds a lock on it
    Refused,            // tables the fixed queries must not read
    ForeignFileBeside,  // something that is no journal lies where the journal goes
    UnfinishedWrite,    // a journal beside it must be rolled back first
    TooLong,            // a statement ran past its budget and was stopped
    ReadBudgetExceeded, // a job would read far more than the file holds
    OutOfMemory,
    KeyMissing,     // no key, or a malformed one, where the deployment sets it
    KeyFileExposed, // the key file may be read by group or others
};

// The one error type of the data provider. what() is the provider's own short
// text ("Error executing SQL", ...); Cause() is the engine's message or other
// detail, so a window can show why.
class EZKDBError : public std::runtime_error
{
public:
    // The kind follows from the engine's result code (Other without one).
    explicit EZKDBError(const std::string& message, std::string cause = {}, int code = 0);
    EZKDBError(TZKDBErrorKind kind, const std::string& message, std::string cause = {},
               int code = 0);

    const std::string& Cause() const noexcept { return strCause; }
    TZKDBErrorKind Kind() const noexcept { return eKind; }
    // The engine's result code, 0 when the error did not come from the engine;
    // for tools that report it, never for the windows, which decide on Kind().
    int Code() const noexcept { return nCode; }
    // "what: cause", or just what() when there is no cause.
    std::string Describe() const;

private:
    std::string strCause;
    int nCode;
    TZKDBErrorKind eKind;
};

// The kind of an engine result code (extended codes included).
TZKDBErrorKind KindOfEngineCode(int code) noexcept;
