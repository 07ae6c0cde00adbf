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

/* Fills out[0..n) with the keystream for key[0..nKey). Returns 0 on success. */
int zkdbCipherKeystream(const void* key, size_t nKey, unsigned char* out, size_t n);

#ifdef __cplusplus
}
#endif

#endif
