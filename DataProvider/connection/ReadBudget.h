// How much one job of many reads may take out of a volume in total. Any
// number of rows may point at one shared overflow chain, and each of them
// then reads as a whole value: every value stays under its own limit while
// the total grows with the row count, not with the file. A budget in
// proportion to the file's size (TZKDB::ReadBudget) bounds the total; a sound
// volume stays far below it, since what a job reads lies in the file once.
#pragma once

#include "DataProvider/connection/ZkdbError.h"

#include <cstdint>
#include <string>

// The total passed the budget; what() is "Volume reads too much", Cause()
// names what was being read and the figures.
class EReadBudgetExceeded : public EZKDBError
{
public:
    explicit EReadBudgetExceeded(const std::string& cause);
};

class TReadBudget
{
public:
    // strWhat names what is read, in the plural ("documents").
    TReadBudget(std::uint64_t limit, std::string strWhat);

    std::uint64_t Limit() const noexcept { return nLimit; }
    std::uint64_t Used() const noexcept { return nUsed; }
    // Counts bytes about to be read; throws EReadBudgetExceeded, counting
    // nothing, when they would take the total past the limit.
    void Charge(std::uint64_t bytes);
    // Throws as Charge would for a total of `total` bytes, counting nothing.
    void CheckTotal(std::uint64_t total) const;

private:
    std::uint64_t nLimit;
    std::uint64_t nUsed = 0;
    std::string strWhat;
};
