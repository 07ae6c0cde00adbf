/*
** The unchanged library, built with the volume engine's settings and its C
** interface renamed to ref_sqlite3_..., as the reference that the engine is
** compared with.
*/
#include "engine_settings.h"
#include "reference_names.h"
#include "sqlite3.c"
