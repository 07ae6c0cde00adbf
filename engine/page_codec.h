/*
** The page cipher of volume files: every page, and every page image in a
** journal, is XORed with the same RC4 keystream, whose key is the first 16
** bytes of the SHA-1 digest of the volume key.
*/
#ifndef ZKDB_PAGE_CODEC_H
#define ZKDB_PAGE_CODEC_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Largest page size, and so the length of the keystream made per key. */
#define ZKDB_CIPHER_MAX_PAGE 32768

struct sqlite3;

/* Fills out[0..n) with the keystream for key[0..nKey). Returns 0 on success. */
int zkdbCipherKeystream(const void* key, size_t nKey, unsigned char* out, size_t n);

/* Gives the main database of to, a connection freshly opened on the file that
** from has open, the cipher of from's main database: a second reader of one
** volume without its key being asked for again. Nothing where from has none. */
int zkdbCipherShare(struct sqlite3* to, struct sqlite3* from);

#ifdef __cplusplus
}
#endif

#endif
