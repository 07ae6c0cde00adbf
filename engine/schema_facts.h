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

/* Calls xValue with every integer, and every real of integral value, that
** the WHERE clause of a partial index on table zTable holds as a constant:
** the values a parent id must equal for the engine to plan a query of one
** parent's rows apart from the rest. Returns the engine's result code. */
int zkdbPartialIndexIntegers(struct sqlite3* db, const char* zTable,
                             void (*xValue)(void*, long long), void* pArg);

#ifdef __cplusplus
}
#endif

#endif
