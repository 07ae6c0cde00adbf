#pragma once

class TZKDB;

// Refuses a volume whose tables the fixed queries could not read as stored
// rows: a view or virtual table in place of a table, a generated column, or a
// column that a query names missing. Throws EVolumeRefused "Could not open volume"
// with the table and the fault as its cause. A volume that cannot be read at
// all (wrong key, damaged schema, locked) throws as a query would. A table
// that is missing altogether is left to the query, which names it.
void CheckVolumeSchema(const TZKDB& db);
