// JSON form: documentFromJson() / documentToJson() (declared in
// SheetDocument.h); the form is described in docs/sheet-format.md.
#pragma once

#include "SheetDocument.h"
