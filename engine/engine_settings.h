/*
** The library settings that reach a volume file or that the viewer relies on.
** The volume engine is built with them, and so is the unchanged library that
** the engine's differential test compares it with, so that the two differ
** only by the adaptation itself.
*/
#ifndef ZKDB_ENGINE_SETTINGS_H
#define ZKDB_ENGINE_SETTINGS_H

#define SQLITE_DEFAULT_PAGE_SIZE 1024
#define SQLITE_DEFAULT_FILE_FORMAT 1
#define SQLITE_DEFAULT_CACHE_SIZE 2000
#define SQLITE_OMIT_WAL 1
#define SQLITE_THREADSAFE 1
#define SQLITE_MAX_VDBE_OP 25000
#define SQLITE_MAX_FUNCTION_ARG 100
#define SQLITE_MAX_ATTACHED 10
#define SQLITE_MAX_VARIABLE_NUMBER 999
/* Positioned reads and writes: one system call per page instead of a seek and a read. */
#define HAVE_PREAD 1
#define HAVE_PWRITE 1

#endif
