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
#include <string_view>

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

// What reads out of volumes hold in memory right now, counted as it is spent
// and given back as it is freed: one counter for the whole process, every
// thread and every connection, so that two reads side by side cannot each
// stay under a limit that together they pass. A read is refused the moment
// the count would pass its limit, not after it has finished.
class TReadMemory
{
public:
    // What all reads together may hold while reading a volume of fileBytes:
    // four times the file, at least 256 MB.
    static std::uint64_t LimitFor(std::int64_t fileBytes) noexcept;
    // Held by every read of the process now, and the most held at once since
    // the last ResetPeak.
    static std::uint64_t ProcessHeld() noexcept;
    static std::uint64_t ProcessPeak() noexcept;
    static void ResetPeak() noexcept;

    // strWhat names what is read, in the plural ("node names").
    TReadMemory(std::uint64_t limit, std::string strWhat);
    TReadMemory(TReadMemory&& other) noexcept;
    TReadMemory& operator=(TReadMemory&& other) noexcept;
    TReadMemory(const TReadMemory&) = delete;
    TReadMemory& operator=(const TReadMemory&) = delete;
    // Gives back everything it holds.
    ~TReadMemory();

    // Counts bytes about to be held; throws EReadBudgetExceeded, counting
    // nothing, when the process would then hold more than the limit.
    void Charge(std::uint64_t bytes);
    // Gives back bytes (at most what this one holds).
    void Release(std::uint64_t bytes) noexcept;
    void ReleaseAll() noexcept { Release(nHeld); }

    std::uint64_t Held() const noexcept { return nHeld; }
    std::uint64_t Limit() const noexcept { return nLimit; }
    std::string_view What() const noexcept { return strWhat; }

private:
    std::uint64_t nLimit;
    std::uint64_t nHeld = 0;
    std::string strWhat;
};
