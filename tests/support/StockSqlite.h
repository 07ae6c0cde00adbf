// Debian's own SQLite, kept in its own translation unit: its header and the
// engine's cannot meet in one file.
#pragma once

#include <string>

namespace zktest {

// Runs SQL on a plain SQLite database and returns the first column of the first
// row (or the error message prefixed with "error: ").
std::string StockQuery(const std::string& path, const std::string& sql);

} // namespace zktest
