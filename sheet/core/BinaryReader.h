// Binary form reader: readDocument() (declared in SheetDocument.h).
#pragma once

#include "BinaryFormat.h"
#include "SheetDocument.h"
