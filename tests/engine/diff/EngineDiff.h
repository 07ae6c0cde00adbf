// The differential run: one generated script through the unchanged library
// and through the volume engine without and with its page cipher, each on a
// database file of its own. Every statement's rows or error, and the final
// contents read back after reopening, must agree once the reserved-name
// prefix is put aside; the enciphered file, deciphered, must equal the plain
// one in every byte that its pages use.
#pragma once

#include "SqlGenerator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace enginediff {

// Runs the script with its files in dir (which must exist). Returns an empty
// string when the engines agree, else what differed, with the statement.
std::string RunDifferential(const Script& script, const std::string& dir);

// The enciphered file at keyedPath, deciphered, against the plain file at
// plainPath: empty when they agree in every byte that the b-trees rooted at
// page 1 and at roots use, else where they first differ.
std::string CompareVolumeFiles(const std::string& plainPath, const std::string& keyedPath,
                               const std::vector<std::uint32_t>& roots);

// The script as SQL text in the volume engine's spelling, one statement a line.
std::string ScriptText(const Script& script);

} // namespace enginediff
