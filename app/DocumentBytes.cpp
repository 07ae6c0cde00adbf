/*
 * Lends the database reader a QByteArray's own memory: the callback sizes the array,
 * uninitialised, once the length is known and returns it as a span.
 */
#include "DocumentBytes.h"

#include "Unit_DataBase.h"

#include <span>

bool ReadDocument(const TDataBase& db, std::int32_t objectId, QByteArray& buffer)
{
    return db.ReadObjectData(objectId, [&buffer](std::size_t size) {
        buffer = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
        return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer.data()),
                                       static_cast<std::size_t>(buffer.size()));
    });
}
