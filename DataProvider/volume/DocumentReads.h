// The documents of one job (an export, a batch print), read under one budget
// in proportion to the volume's size: the connection's ReadBudget(), the same
// 4 × the file's size + 64 MB that bounds one read of names or pictures. The
// document in hand also counts against what the whole process may hold
// (TReadMemory): a job holds one at a time, so reading the next gives the
// last one back. The overflow pages its reads walk count as one statement's
// (TZKDB::TJobPageReads): documents stored after one shared chain stop the
// job as they would stop one statement.
#pragma once

#include "DataProvider/connection/ReadBudget.h"
#include "DataProvider/connection/Zkdb.h"

#include <cstdint>
#include <optional>
#include <span>

class TDataBase;

// What read hands to the room it is given, in a buffer of the caller's kind
// (resize() and data(), one byte an element): the one copy out of the engine.
// None where read finds nothing.
template <class Buffer, class Read> std::optional<Buffer> ReadIntoBuffer(const Read& read)
{
    Buffer buffer;
    const bool found = read(TBlobSink([&buffer](std::size_t size) {
        buffer.resize(static_cast<decltype(buffer.size())>(size));
        return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer.data()), size);
    }));
    if (!found)
        return std::nullopt;
    return buffer;
}

class TDocumentReads
{
public:
    explicit TDocumentReads(const TDataBase& db);

    // Throws EReadBudgetExceeded, before any document is read, when the
    // documents of these tables (each as often as it is named) would take the
    // job past its budget. Reads only the rows, not the documents.
    void CheckFits(std::span<const std::int32_t> objectIds) const;
    // A table's document, counted against the budget before it is read;
    // false when the table has none. Throws EReadBudgetExceeded.
    bool Read(std::int32_t objectId, const TBlobSink& allocate);
    std::optional<TBytes> Read(std::int32_t objectId) { return ReadAs<TBytes>(objectId); }
    // The same into a buffer of the caller's kind (resize() and data(), one
    // byte an element), the one copy out of the engine.
    template <class Buffer> std::optional<Buffer> ReadAs(std::int32_t objectId)
    {
        return ReadIntoBuffer<Buffer>(
            [&](const TBlobSink& allocate) { return Read(objectId, allocate); });
    }

    const TReadBudget& Budget() const noexcept { return budget; }
    const TReadMemory& Held() const noexcept { return held; }

private:
    const TDataBase& rDB;
    TReadBudget budget;
    TReadMemory held;
    TZKDB::TJobPageReads pageReads;
};
