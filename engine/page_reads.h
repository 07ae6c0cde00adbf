/*
** How many overflow pages one statement may walk. Rows that share one
** overflow chain make a statement walk the chain once per row: the file is
** small, the work is not, and no value need ever be handed over for it. In a
** sound file every overflow page belongs to one value, so a statement that
** visits each row once walks each page about once; the bound is several times
** the file's pages, with a floor for small files.
*/
#ifndef ZKDB_PAGE_READS_H
#define ZKDB_PAGE_READS_H

#ifdef __cplusplus
extern "C" {
#endif

struct sqlite3;

/* The extended result code of a statement stopped at the bound: an
** interruption (SQLITE_INTERRUPT is 9), told apart by its message. */
#define ZKDB_INTERRUPT_READS (9 | (1 << 8))

#define ZKDB_READS_PER_PAGE 8
#define ZKDB_READS_FLOOR 65536

/* clang-format off */
#define ZKDB_READS_TEXT_(x) #x
#define ZKDB_READS_TEXT(x) ZKDB_READS_TEXT_(x)
#define ZKDB_READS_MESSAGE \
    "the statement walked more overflow pages than " ZKDB_READS_TEXT(ZKDB_READS_PER_PAGE) \
    " times the pages of the file (at least " ZKDB_READS_TEXT(ZKDB_READS_FLOOR) \
    "): its rows share stored values"
/* clang-format on */

/* The overflow pages a statement may walk in a file of nPage pages. */
static inline unsigned long long zkdbPageReadBound(unsigned long long nPage)
{
    const unsigned long long n = nPage * ZKDB_READS_PER_PAGE;
    return n > ZKDB_READS_FLOOR ? n : ZKDB_READS_FLOOR;
}

/* With delta 1, the statements of the connection count together against one
** bound until a call with delta -1: a job of many statements stops where one
** statement would. Calls nest. */
void zkdbOverflowPagesHold(struct sqlite3* db, int delta);

/* The most overflow pages one statement of the connection walked in its main
** database since it opened or since the last call with reset set. */
unsigned long long zkdbOverflowPagesMost(struct sqlite3* db, int reset);

#ifdef __cplusplus
}
#endif

#endif
