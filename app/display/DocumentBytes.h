#pragma once

#include <QByteArray>

#include <cstdint>

class TDataBase;

// Reads a table's document straight into buffer, the one copy between the
// engine and the sheet control. False when the table has no document; throws
// std::bad_alloc when there is no room for it, and the provider's errors.
bool ReadDocument(const TDataBase& db, std::int32_t objectId, QByteArray& buffer);

// Throws ENotASheet, naming what the bytes look like, when the table's stored
// object is not a sheet document at all (a picture, a text, a workbook).
void CheckSheetDocument(std::int32_t objectId, const QByteArray& document);
