// Binary form writer: writeDocument() (declared in SheetDocument.h).
#pragma once

#include "BinaryFormat.h"
#include "SheetDocument.h"
