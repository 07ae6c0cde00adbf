// Binary form reader: readDocument() (declared in SheetDocument.h).
#pragma once

#include "BinaryFormat.h"
#include "SheetDocument.h"

namespace zksheet {

// A reader's refusal as one phrase that says the bytes are no document:
// "not a sheet document (bad magic)", "not a sheet document: truncated …".
QString notDocumentReason(const QString& readError);

} // namespace zksheet
