// The volume engine's table.
#include "EngineApi.h"

#include "zkdb.h"

// Redirects a set of sqlite3_ names to their zkdb_ counterparts, so that the table code included
// at the end is compiled against the volume engine. The defines stand after zkdb.h and before the
// .inc because the preprocessor rewrites only the text that follows a define.
#define sqlite3_open_v2 zkdb_open_v2
#define sqlite3_key zkdb_key
#define sqlite3_close zkdb_close
#define sqlite3_prepare_v2 zkdb_prepare_v2
#define sqlite3_step zkdb_step
#define sqlite3_finalize zkdb_finalize
#define sqlite3_column_count zkdb_column_count
#define sqlite3_column_name zkdb_column_name
#define sqlite3_column_type zkdb_column_type
#define sqlite3_column_int64 zkdb_column_int64
#define sqlite3_column_double zkdb_column_double
#define sqlite3_column_text zkdb_column_text
#define sqlite3_column_blob zkdb_column_blob
#define sqlite3_column_bytes zkdb_column_bytes
#define sqlite3_errmsg zkdb_errmsg
#define sqlite3_extended_errcode zkdb_extended_errcode
#define sqlite3_progress_handler zkdb_progress_handler
#define sqlite3_limit zkdb_limit
#define sqlite3_stmt zkdb_stmt
#define ENGINE_HAS_KEY 1
#define ENGINE_PREFIX "zkdb_"
#define ENGINE_NAME "volume"
#define ENGINE_FUNCTION VolumeEngine
#include "EngineApiTable.inc"
