/*
** Entry points from the engine's insides for the page codec. The codec is
** compiled on its own, against the public interface plus these.
*/
#ifndef ZKDB_ENGINE_HOOKS_H
#define ZKDB_ENGINE_HOOKS_H

struct sqlite3;
struct Pager;

/* Index of the named database of a connection (0 when zDbName is null), or -1. */
int zkdbFindDbIndex(struct sqlite3* db, const char* zDbName);

/* Installs a page transform on database iDb's pager; the pager owns pRecord
** afterwards and calls xFree on it when it is replaced or the pager closes.
** Fails when the database has no pager. */
int zkdbPagerSetCipher(struct sqlite3* db, int iDb, void* (*xCipher)(void*, void*, unsigned, int),
                       void (*xSizeChange)(void*, int, int), void (*xFree)(void*), void* pRecord);

/* The record installed on database iDb's pager, or null. */
void* zkdbPagerCipherArg(struct sqlite3* db, int iDb);

/* Sets the connection's error code and message (no message when zMsg is null). */
void zkdbSetError(struct sqlite3* db, int rc, const char* zMsg);

/* Called by the library: ATTACH and VACUUM install a cipher and ask for keys. */
int zkdbCipherAttach(struct sqlite3* db, int iDb, const void* pKey, int nKey);
void zkdbCipherGetKey(struct sqlite3* db, int iDb, void** ppKey, int* pnKey);

/* Called by the library when a statement starts and no other is running:
** the count of overflow pages walked in each file of the connection starts
** again. */
void zkdbPageReadsRestart(struct sqlite3* db);

/* Deciphers bytes 24..39 of page 1, read from the file as stored, in place;
** nothing without a codec. Non-zero when out of memory. */
int zkdbPagerDecipherVersion(struct Pager* pPager, unsigned char* aVers);

#endif
