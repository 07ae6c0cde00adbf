#include "DataProvider/volume/DocumentReads.h"

#include "DataProvider/volume/Unit_DataBase.h"

#include <limits>

TDocumentReads::TDocumentReads(const TDataBase& db)
    : rDB(db), budget(db.DB().ReadBudget(), "documents"),
      held(db.DB().ReadMemoryLimit(), "documents"), pageReads(db.DB())
{
}

void TDocumentReads::CheckFits(std::span<const std::int32_t> objectIds) const
{
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t total = budget.Used();
    for (const std::int32_t id : objectIds) {
        const std::optional<std::uint64_t> size = rDB.ObjectDataSize(id);
        if (!size)
            continue;
        total = *size > most - total ? most : total + *size;
        // Said as soon as it is known, not after every row has been looked at.
        budget.CheckTotal(total);
    }
}

bool TDocumentReads::Read(std::int32_t objectId, const TBlobSink& allocate)
{
    const std::optional<std::uint64_t> size = rDB.ObjectDataSize(objectId);
    if (!size)
        return false;
    budget.Charge(*size);
    held.ReleaseAll();
    held.Charge(*size);
    return rDB.ReadObjectData(objectId, [&](std::size_t actual) {
        // The file changed under us: what is read counts all the same.
        if (actual > *size) {
            budget.Charge(actual - *size);
            held.Charge(actual - *size);
        }
        return allocate(actual);
    });
}
