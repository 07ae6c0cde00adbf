/*
 * Creates a uniquely named folder on construction and deletes it on destruction.
 */
#include "TempFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace zktest {

TempFolder::TempFolder()
{
    // mkdtemp replaces the X's in place, so the string must be writable.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "zkviewer-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
}

TempFolder::~TempFolder()
{
    // The error code overload reports failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

} // namespace zktest
