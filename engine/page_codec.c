/*
** The page codec. A record serves one database of a connection; the pager
** owns it. The keystream is made once per key and combined with each page:
** pages are deciphered in place in the cache and enciphered into the record's
** side buffer, never in place. If anything fails, the codec returns no page
** and the pager's read or write fails, so no page reaches a file in the clear.
*/
#define _DEFAULT_SOURCE /* explicit_bzero */
#include "page_codec.h"

#include "engine_hooks.h"
#include "zkdb.h"

#include <assert.h>
#include <nettle/arcfour.h>
#include <nettle/sha1.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef struct PageCipher PageCipher;
struct PageCipher
{
    unsigned char* keystream; /* ZKDB_CIPHER_MAX_PAGE bytes; serves as read and write key */
    unsigned pageSize;        /* page size that buffer was made for */
    unsigned char* buffer;    /* side buffer: one enciphered page at byte 8, 16 bytes to spare */
};

/* Transform modes used by the pager. */
enum
{
    CIPHER_READ = 3,
    CIPHER_WRITE_DB = 6,
    CIPHER_WRITE_JOURNAL = 7
};

int zkdbCipherKeystream(const void* key, size_t nKey, unsigned char* out, size_t n)
{
    struct sha1_ctx sha;
    struct arcfour_ctx rc4;
    unsigned char digest[SHA1_DIGEST_SIZE];
    if (key == 0 || nKey == 0 || out == 0)
        return 1;
    sha1_init(&sha);
    sha1_update(&sha, nKey, (const unsigned char*)key);
    sha1_digest(&sha, sizeof(digest), digest);
    arcfour_set_key(&rc4, 16, digest);
    memset(out, 0, n);
    arcfour_crypt(&rc4, n, out, out);
    explicit_bzero(&sha, sizeof(sha));
    explicit_bzero(&rc4, sizeof(rc4));
    explicit_bzero(digest, sizeof(digest));
    return 0;
}

static void cipherFree(void* p)
{
    PageCipher* pRec = (PageCipher*)p;
    if (pRec == 0)
        return;
    if (pRec->keystream) {
        explicit_bzero(pRec->keystream, ZKDB_CIPHER_MAX_PAGE);
        zkdb_free(pRec->keystream);
    }
    if (pRec->buffer) {
        explicit_bzero(pRec->buffer, pRec->pageSize + 16);
        zkdb_free(pRec->buffer);
    }
    zkdb_free(pRec);
}

/* The pager reports its page size on installation and on every change. */
static void cipherSizeChange(void* p, int pageSize, int nReserve)
{
    PageCipher* pRec = (PageCipher*)p;
    (void)nReserve;
    if (pRec->buffer && pRec->pageSize == (unsigned)pageSize)
        return;
    if (pRec->buffer) {
        explicit_bzero(pRec->buffer, pRec->pageSize + 16);
        zkdb_free(pRec->buffer);
        pRec->buffer = 0;
    }
    pRec->pageSize = 0;
    if (pageSize <= 0 || pageSize > ZKDB_CIPHER_MAX_PAGE)
        return;
    pRec->buffer = (unsigned char*)zkdb_malloc(pageSize + 16);
    if (pRec->buffer)
        pRec->pageSize = (unsigned)pageSize;
}

/* Page sizes are multiples of 512, so whole 64-byte blocks cover a page. Each
** block is loaded before it is stored, so out may be in (deciphering in place).
** On x86-64 a second, AVX2 build of the loop is picked at load time where the
** processor has it. */
typedef uint64_t ZkBlock __attribute__((vector_size(32)));

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
static void
xorKeystream(unsigned char* out, const unsigned char* in, const unsigned char* ks, unsigned n)
{
    unsigned i = 0;
    assert(n % 512 == 0 && n <= ZKDB_CIPHER_MAX_PAGE);
    for (; i + 64 <= n; i += 64) {
        ZkBlock a0, a1, b0, b1;
        memcpy(&a0, in + i, 32);
        memcpy(&a1, in + i + 32, 32);
        memcpy(&b0, ks + i, 32);
        memcpy(&b1, ks + i + 32, 32);
        a0 ^= b0;
        a1 ^= b1;
        memcpy(out + i, &a0, 32);
        memcpy(out + i + 32, &a1, 32);
    }
    for (; i < n; i++)
        out[i] = in[i] ^ ks[i];
}

static void* cipherPage(void* p, void* pData, unsigned pgno, int mode)
{
    PageCipher* pRec = (PageCipher*)p;
    (void)pgno;
    if (pRec == 0)
        return pData;
    switch (mode) {
    case 0:
    case 2:
    case CIPHER_READ:
        /* Without a buffer the page size is unknown: refuse rather than guess. */
        if (pRec->buffer == 0)
            return 0;
        xorKeystream((unsigned char*)pData, (const unsigned char*)pData, pRec->keystream,
                     pRec->pageSize);
        return pData;
    case CIPHER_WRITE_DB:
    case CIPHER_WRITE_JOURNAL:
        if (pRec->buffer == 0)
            return 0;
        xorKeystream(pRec->buffer + 8, (const unsigned char*)pData, pRec->keystream,
                     pRec->pageSize);
        return pRec->buffer + 8;
    default:
        return pData;
    }
}

/* Takes ownership of keystream. */
static int cipherInstall(sqlite3* db, int iDb, unsigned char* keystream)
{
    int rc;
    PageCipher* pRec = (PageCipher*)zkdb_malloc(sizeof(PageCipher));
    if (pRec == 0) {
        explicit_bzero(keystream, ZKDB_CIPHER_MAX_PAGE);
        zkdb_free(keystream);
        return SQLITE_NOMEM;
    }
    memset(pRec, 0, sizeof(*pRec));
    pRec->keystream = keystream;
    rc = zkdbPagerSetCipher(db, iDb, cipherPage, cipherSizeChange, cipherFree, pRec);
    if (rc != SQLITE_OK) {
        cipherFree(pRec);
        return rc;
    }
    /* The pager reported its page size while installing; no buffer means no memory. */
    if (pRec->buffer == 0)
        return SQLITE_NOMEM;
    return SQLITE_OK;
}

/* Gives database iDb of to a copy of the cipher of from's main database;
** nothing where that has none. */
static int cipherCopyMain(sqlite3* to, int iDb, sqlite3* from)
{
    unsigned char* keystream;
    const PageCipher* pMain = (const PageCipher*)zkdbPagerCipherArg(from, 0);
    if (pMain == 0 || pMain->keystream == 0)
        return SQLITE_OK;
    keystream = (unsigned char*)zkdb_malloc(ZKDB_CIPHER_MAX_PAGE);
    if (keystream == 0)
        return SQLITE_NOMEM;
    memcpy(keystream, pMain->keystream, ZKDB_CIPHER_MAX_PAGE);
    return cipherInstall(to, iDb, keystream);
}

int zkdbCipherAttach(sqlite3* db, int iDb, const void* pKey, int nKey)
{
    unsigned char* keystream;
    if (pKey && nKey > 0) {
        keystream = (unsigned char*)zkdb_malloc(ZKDB_CIPHER_MAX_PAGE);
        if (keystream == 0)
            return SQLITE_NOMEM;
        if (zkdbCipherKeystream(pKey, (size_t)nKey, keystream, ZKDB_CIPHER_MAX_PAGE)) {
            zkdb_free(keystream);
            return SQLITE_ERROR;
        }
    } else if (iDb == 0) {
        /* No key for the main database: it stays plain. */
        return SQLITE_OK;
    } else {
        /* An attached database without a key of its own inherits the main one. */
        return cipherCopyMain(db, iDb, db);
    }
    return cipherInstall(db, iDb, keystream);
}

int zkdbCipherShare(sqlite3* to, sqlite3* from)
{
    if (to == 0 || from == 0)
        return SQLITE_MISUSE;
    return cipherCopyMain(to, 0, from);
}

void zkdbCipherGetKey(sqlite3* db, int iDb, void** ppKey, int* pnKey)
{
    (void)db;
    (void)iDb;
    *ppKey = 0;
    *pnKey = 0;
}

int zkdb_key_v2(sqlite3* db, const char* zDbName, const void* pKey, int nKey)
{
    int iDb;
    if (db == 0)
        return SQLITE_MISUSE;
    if (pKey && nKey < 0)
        nKey = (int)strlen((const char*)pKey);
    iDb = zkdbFindDbIndex(db, zDbName);
    if (iDb < 0)
        return SQLITE_ERROR;
    return zkdbCipherAttach(db, iDb, pKey, nKey);
}

int zkdb_key(sqlite3* db, const void* pKey, int nKey)
{
    return zkdb_key_v2(db, 0, pKey, nKey);
}

/* A volume's key is fixed for its life: changing it is refused. */
int zkdb_rekey_v2(sqlite3* db, const char* zDbName, const void* pKey, int nKey)
{
    (void)zDbName;
    (void)pKey;
    (void)nKey;
    if (db == 0)
        return SQLITE_MISUSE;
    zkdbSetError(db, SQLITE_ERROR, "changing the key of a database is not supported");
    return SQLITE_ERROR;
}

int zkdb_rekey(sqlite3* db, const void* pKey, int nKey)
{
    return zkdb_rekey_v2(db, 0, pKey, nKey);
}

void zkdb_activate_see(const char* zPassPhrase)
{
    (void)zPassPhrase;
}
