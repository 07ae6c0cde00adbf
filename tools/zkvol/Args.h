#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A command's arguments: options are taken out by name, what remains must be
// exactly the expected positional arguments. Errors throw UsageError.
class ArgList
{
public:
    explicit ArgList(std::span<const std::string> args);

    // "--name" anywhere before "--".
    bool TakeFlag(std::string_view name);
    // "--name VALUE" or "--name=VALUE"; none when absent.
    std::optional<std::string> TakeOption(std::string_view name);
    // Every "--name VALUE" or "--name=VALUE", in order, for an option that
    // may be given more than once.
    std::vector<std::string> TakeRepeatedOption(std::string_view name);
    // The remaining arguments, which must be n and none of them an option.
    std::vector<std::string> Positionals(std::size_t n);

private:
    // The first "--name VALUE" or "--name=VALUE", taken out.
    std::optional<std::string> TakeFirst(std::string_view name);

    std::vector<std::string> vArgs;
    std::size_t nOptionsEnd; // index of "--", or the size
};

// A whole decimal 32-bit signed number, or UsageError naming what.
int ParseInt32(std::string_view text, std::string_view what);
