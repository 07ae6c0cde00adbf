// Runs the zkvol binary as a user would and captures what it says.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zkvoltest {

struct Result
{
    int status = -1; // exit status; -1 when it did not exit normally (a crash)
    std::string out;
    std::string err;
};

// Environment changes for one run: a value sets, none unsets. By default the
// test key is set and the key-file setting is unset.
using Environment = std::map<std::string, std::optional<std::string>>;

Result Zkvol(const std::vector<std::string>& args, const Environment& env = {});

} // namespace zkvoltest
