// Debian's stock SQLite, in its own translation unit (its header and the
// engine's cannot meet in one file).
#pragma once

#include <cstdint>
#include <string>

namespace enginebench {

// Opens path with the stock library and returns the result of one integer query.
int64_t stockScalar(const std::string& path, const char* sql);

} // namespace enginebench
