/*
** What the loaded schema says about a name, read from the engine's own parsed
** schema so that nothing of the volume's SQL is compiled to find out.
*/
#ifndef ZKDB_SCHEMA_FACTS_H
#define ZKDB_SCHEMA_FACTS_H

#ifdef __cplusplus
extern "C" {
#endif

struct sqlite3;

enum {
    ZKDB_OBJECT_NONE = 0,
    ZKDB_OBJECT_TABLE = 1,
    ZKDB_OBJECT_VIEW = 2,
    ZKDB_OBJECT_VIRTUAL_TABLE = 3
};

/* Loads the schema if needed and tells what zName is, looked up as an
** unqualified name in a statement would be. Returns the engine's result
** code; on failure the connection's message tells why. */
int zkdbSchemaObjectKind(struct sqlite3* db, const char* zName, int* pKind);

#ifdef __cplusplus
}
#endif

#endif
