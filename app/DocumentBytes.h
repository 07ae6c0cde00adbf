#pragma once

#include <QByteArray>

#include <cstdint>

class TDataBase;

// Reads a table's document straight into buffer, the one copy between the
// engine and the sheet control. False when the table has no document; throws
// std::bad_alloc when there is no room for it, and the provider's errors.
bool ReadDocument(const TDataBase& db, std::int32_t objectId, QByteArray& buffer);
