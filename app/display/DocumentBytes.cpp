/*
 * Reads a stored object straight into a QByteArray and, as a separate step, refuses bytes that do
 * not look like a sheet document. ReadDocument does not check the content itself.
 */
#include "app/display/DocumentBytes.h"

#include "DataProvider/volume/Unit_DataBase.h"
#include "SheetDocument.h"
#include "app/errors/ErrorHints.h"

#include <QMimeDatabase>

#include <span>
#include <string>

bool ReadDocument(const TDataBase& db, std::int32_t objectId, QByteArray& buffer)
{
    return db.ReadObjectData(objectId, [&buffer](std::size_t size) {
        buffer = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
        return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(buffer.data()),
                                       static_cast<std::size_t>(buffer.size()));
    });
}

void CheckSheetDocument(std::int32_t objectId, const QByteArray& document)
{
    if (zksheet::looksLikeBinaryDocument(document))
        return;
    // The type is guessed from the bytes alone, as there is no file name, and serves only to word
    // the error.
    const QString kind = QMimeDatabase().mimeTypeForData(document).name();
    throw ENotASheet("object " + std::to_string(objectId) + " holds " + kind.toStdString() +
                     ", not a sheet document");
}
