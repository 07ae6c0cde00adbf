#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class TDataBase;

// Why the file at path is certainly not a volume (it is empty, a plain SQLite
// database or no regular file), from its first bytes; none when it may be
// one, or cannot be opened (the engine then says why).
std::optional<std::string> NotAVolume(const std::string& path);

// Opens a volume read-only, with the key from the environment or, with
// --no-key, without a cipher. Throws ToolError for a file that is certainly
// not a volume. bInspectOnly skips the check of the tables, for commands that
// never run the viewer's queries (sql, check).
std::unique_ptr<TDataBase> OpenVolumeReadOnly(const std::string& path, bool bNoKey,
                                              bool bInspectOnly = false);

// A text as one TSV field: backslash, tab, newline and carriage return escaped.
std::string EscapeField(std::string_view text);
