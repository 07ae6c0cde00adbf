/*
 * Limits what reading a volume may take, in two ways. TReadBudget adds up charges against a limit
 * of its own, while TReadMemory counts the bytes that reads hold at the moment in one total for
 * the whole process, together with its peak. Each TReadMemory remembers its own share, which moves
 * with the object and is given back by Release or at its end. A charge over the limit throws
 * EReadBudgetExceeded before it is recorded.
 */
#include "DataProvider/connection/ReadBudget.h"

#include <algorithm>
#include <atomic>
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
    // Stops at TB however large the value. 1610612736 bytes is divided three times and gives "1.5
    // GB"; from 10 up the decimal is dropped.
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

// Relaxed order is enough for both counters, as they only count and publish no other data.
std::atomic<std::uint64_t> processHeld{0};
std::atomic<std::uint64_t> processPeak{0};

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
    // Compared with the room left because nUsed + bytes could wrap; the sum passed on is capped
    // for the same reason. With a limit of 100 and 90 used, a charge of 11 throws for a total of
    // 101 and nUsed stays 90.
    if (bytes > nLimit - nUsed) {
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        CheckTotal(bytes > most - nUsed ? most : nUsed + bytes);
    }
    nUsed += bytes;
}

std::uint64_t TReadMemory::LimitFor(std::int64_t fileBytes) noexcept
{
    constexpr std::uint64_t Floor = std::uint64_t{256} * 1024 * 1024;
    const auto bytes = static_cast<std::uint64_t>(std::max<std::int64_t>(fileBytes, 0));
    // Past a quarter of the range four times the file would wrap.
    if (bytes > std::numeric_limits<std::uint64_t>::max() / 4)
        return std::numeric_limits<std::uint64_t>::max();
    // A 10 MB file gets the floor of 256 MB, a 100 MB file 400 MB; the two meet at 64 MB.
    return std::max(Floor, 4 * bytes);
}

std::uint64_t TReadMemory::ProcessHeld() noexcept
{
    return processHeld.load(std::memory_order_relaxed);
}

std::uint64_t TReadMemory::ProcessPeak() noexcept
{
    return processPeak.load(std::memory_order_relaxed);
}

void TReadMemory::ResetPeak() noexcept
{
    // The peak restarts from what is still held, not from zero.
    processPeak.store(ProcessHeld(), std::memory_order_relaxed);
}

TReadMemory::TReadMemory(std::uint64_t limit, std::string what)
    : nLimit(limit), strWhat(std::move(what))
{
}

// The source is left with a share of 0, so the same bytes are not given back twice.
TReadMemory::TReadMemory(TReadMemory&& other) noexcept
    : nLimit(other.nLimit), nHeld(std::exchange(other.nHeld, 0)), strWhat(std::move(other.strWhat))
{
}

TReadMemory& TReadMemory::operator=(TReadMemory&& other) noexcept
{
    if (this != &other) {
        // Must come before nHeld is overwritten, or this object's old share would stay in
        // processHeld.
        ReleaseAll();
        nLimit = other.nLimit;
        nHeld = std::exchange(other.nHeld, 0);
        strWhat = std::move(other.strWhat);
    }
    return *this;
}

TReadMemory::~TReadMemory()
{
    ReleaseAll();
}

void TReadMemory::Charge(std::uint64_t bytes)
{
    if (bytes == 0)
        return;
    std::uint64_t held = processHeld.load(std::memory_order_relaxed);
    std::uint64_t now = 0;
    do {
        // The limit is held against the total of the whole process, not this object's share.
        // Testing bytes first keeps nLimit - bytes from wrapping. With a limit of 256 MB and 200
        // MB held, 60 MB more is refused because 200 exceeds 196.
        if (bytes > nLimit || held > nLimit - bytes) {
            const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
            const std::uint64_t total = bytes > most - held ? most : held + bytes;
            throw EReadBudgetExceeded("the " + strWhat + " read would take what reads hold to " +
                                      Size(total) + ", more than the " + Size(nLimit) +
                                      " allowed for a volume of its size (4 × its size, at "
                                      "least 256 MB); its rows must share stored data");
        }
        // When another thread changed the total, the exchange fails and reloads held, so the limit
        // is tested again and two threads cannot both take the same room.
        now = held + bytes;
    } while (!processHeld.compare_exchange_weak(held, now, std::memory_order_relaxed));
    nHeld += bytes;
    // Raises the peak to the total this charge produced, and gives up once another thread has
    // stored one at least as high.
    std::uint64_t peak = processPeak.load(std::memory_order_relaxed);
    while (peak < now && !processPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void TReadMemory::Release(std::uint64_t bytes) noexcept
{
    // Capped at this object's share, so that a release too large cannot take other readers' bytes
    // or wrap the total.
    bytes = std::min(bytes, nHeld);
    if (bytes == 0)
        return;
    nHeld -= bytes;
    processHeld.fetch_sub(bytes, std::memory_order_relaxed);
}
