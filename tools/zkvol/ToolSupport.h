#pragma once

#include <memory>
#include <string>
#include <string_view>

class TDataBase;

// Opens a volume read-only, with the key from the environment or, with
// --no-key, without a cipher.
std::unique_ptr<TDataBase> OpenVolumeReadOnly(const std::string& path, bool bNoKey);

// A text as one TSV field: backslash, tab, newline and carriage return escaped.
std::string EscapeField(std::string_view text);
