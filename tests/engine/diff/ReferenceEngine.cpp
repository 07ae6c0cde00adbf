// The reference engine's table: the unchanged library under its ref_ names.
#include "EngineApi.h"

#include "reference_names.h"
#include "sqlite3.h"

#define ENGINE_PREFIX "sqlite_"
#define ENGINE_NAME "reference"
#define ENGINE_FUNCTION ReferenceEngine
#include "EngineApiTable.inc"
