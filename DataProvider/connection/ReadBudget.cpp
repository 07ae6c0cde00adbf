#include "DataProvider/connection/ReadBudget.h"

#include <cstdio>
#include <limits>
#include <utility>

namespace {

// "1.5 GB", "300 MB", "12 KB": enough to tell the figures apart.
std::string Size(std::uint64_t bytes)
{
    const char* const units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
    else
        std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, units[unit]);
    return text;
}

} // namespace

EReadBudgetExceeded::EReadBudgetExceeded(const std::string& cause)
    : EZKDBError(TZKDBErrorKind::ReadBudgetExceeded, "Volume reads too much", cause)
{
}

TReadBudget::TReadBudget(std::uint64_t limit, std::string what)
    : nLimit(limit), strWhat(std::move(what))
{
}

void TReadBudget::CheckTotal(std::uint64_t total) const
{
    if (total <= nLimit)
        return;
    throw EReadBudgetExceeded("the " + strWhat + " to read add up to " + Size(total) +
                              ", more than the " + Size(nLimit) +
                              " allowed for a volume of its size (4 × its size + 64 MB); "
                              "its rows must share stored data");
}

void TReadBudget::Charge(std::uint64_t bytes)
{
    if (bytes > nLimit - nUsed) {
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        CheckTotal(bytes > most - nUsed ? most : nUsed + bytes);
    }
    nUsed += bytes;
}
