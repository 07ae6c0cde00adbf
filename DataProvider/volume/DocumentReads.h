// The documents of one job (an export, a batch print), read under one budget
// in proportion to the volume's size: the connection's ReadBudget(), the same
// 4 × the file's size + 64 MB that bounds one read of names or pictures.
#pragma once

#include "DataProvider/connection/ReadBudget.h"
#include "DataProvider/connection/Zkdb.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class TDataBase;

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
    std::optional<TBytes> Read(std::int32_t objectId);

    const TReadBudget& Budget() const noexcept { return budget; }

private:
    const TDataBase& rDB;
    TReadBudget budget;
};

// What read hands to the room it is given, as bytes of their own; none where
// read finds nothing.
std::optional<TBytes> ReadAsBytes(const std::function<bool(const TBlobSink&)>& read);
