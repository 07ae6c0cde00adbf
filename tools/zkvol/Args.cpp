/*
 * Takes a command line apart by removal. TakeFlag, TakeOption and TakeRepeatedOption cut what they
 * find out of vArgs, and Positionals judges what is left, so it has to come after them. They
 * search only below nOptionsEnd and lower it with each removal, which keeps it on the "--" or at
 * the end of the list.
 */
#include "Args.h"

#include "Command.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>

namespace {

bool LooksLikeOption(const std::string& arg)
{
    // A lone "-" is a value too, as it is shorter than two characters.
    if (arg.size() < 2 || arg[0] != '-')
        return false;
    // Negative numbers are values, not options.
    return !(arg[1] >= '0' && arg[1] <= '9');
}

} // namespace

ArgList::ArgList(std::span<const std::string> args) : vArgs(args.begin(), args.end())
{
    const auto dashes = std::find(vArgs.begin(), vArgs.end(), "--");
    nOptionsEnd = static_cast<std::size_t>(dashes - vArgs.begin());
}

bool ArgList::TakeFlag(std::string_view name)
{
    bool found = false;
    for (std::size_t i = 0; i < nOptionsEnd;) {
        if (vArgs[i] == name) {
            // The next argument moves into this place, so the index stays. Repeats of a flag are
            // all removed.
            vArgs.erase(vArgs.begin() + static_cast<std::ptrdiff_t>(i));
            --nOptionsEnd;
            found = true;
        } else {
            ++i;
        }
    }
    return found;
}

std::optional<std::string> ArgList::TakeFirst(std::string_view name)
{
    const std::string prefix = std::string(name) + "=";
    for (std::size_t i = 0; i < nOptionsEnd; ++i) {
        const std::string& arg = vArgs[i];
        std::size_t taken = 0;
        if (arg == name) {
            // The value must stand before "--" as well. It may look like an option itself: "-o
            // --no-key" takes "--no-key" as the value, unless that flag was taken out earlier.
            if (i + 1 >= nOptionsEnd)
                throw UsageError(std::string(name) + " needs a value");
            taken = 2;
        } else if (arg.starts_with(prefix)) {
            taken = 1;
        } else {
            continue;
        }
        // Copied before the erase, because arg refers to an element that is about to go. For
        // "--page-size=4096" the prefix has 12 characters and the value is "4096".
        std::string value = taken == 2 ? vArgs[i + 1] : arg.substr(prefix.size());
        vArgs.erase(vArgs.begin() + static_cast<std::ptrdiff_t>(i),
                    vArgs.begin() + static_cast<std::ptrdiff_t>(i + taken));
        nOptionsEnd -= taken;
        return value;
    }
    return std::nullopt;
}

std::optional<std::string> ArgList::TakeOption(std::string_view name)
{
    std::optional<std::string> value = TakeFirst(name);
    // A second occurrence is an error rather than a silent override.
    if (value && TakeFirst(name))
        throw UsageError(std::string(name) + " given twice");
    return value;
}

std::vector<std::string> ArgList::TakeRepeatedOption(std::string_view name)
{
    std::vector<std::string> values;
    while (std::optional<std::string> value = TakeFirst(name))
        values.push_back(std::move(*value));
    return values;
}

std::vector<std::string> ArgList::Positionals(std::size_t n)
{
    std::vector<std::string> result;
    for (std::size_t i = 0; i < vArgs.size(); ++i) {
        // Drops the "--" itself; a second one after it counts as a positional argument.
        if (i == nOptionsEnd)
            continue;
        if (i < nOptionsEnd && LooksLikeOption(vArgs[i]))
            throw UsageError("unknown option: " + vArgs[i]);
        result.push_back(vArgs[i]);
    }
    if (result.size() < n)
        throw UsageError("missing arguments");
    if (result.size() > n)
        throw UsageError("too many arguments");
    return result;
}

int ParseInt32(std::string_view text, std::string_view what)
{
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit, so "12x" is caught by the check
    // of the end and 2147483648 by the error code. A leading plus sign or space is refused as
    // well.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        throw UsageError(std::string(what) + " must be a whole number from -2147483648 to "
                                             "2147483647");
    return value;
}
