/*
** The volume engine as one translation unit: the adapted amalgamation, built
** with the settings that reach a volume file, plus the few entry points that
** the page codec needs into the pager and the connection.
*/
#define SQLITE_FILE_HEADER "ZKDB Version  1"
#include "engine_settings.h"

/* The codec's attach and key lookup are referred to from inside the library. */
#include "engine_hooks.h"
#include "page_reads.h"
#include "schema_facts.h"
#include "zkdb_amalgamation.c"

/* A null name stands for the main database, index 0. A name that matches nothing gives a negative
   index, which zkdbPagerSetCipher and zkdbPagerCipherArg both refuse, so the result can be passed
   straight on to them. */
int zkdbFindDbIndex(sqlite3* db, const char* zDbName)
{
    int i;
    if (zDbName == 0)
        return 0;
    zkdb_mutex_enter(db->mutex);
    i = sqlite3FindDbName(db, zDbName);
    zkdb_mutex_leave(db->mutex);
    return i;
}

int zkdbPagerSetCipher(sqlite3* db, int iDb, void* (*xCipher)(void*, void*, unsigned, int),
                       void (*xSizeChange)(void*, int, int), void (*xFree)(void*), void* pRecord)
{
    Btree* pBt;
    if (iDb < 0 || iDb >= db->nDb)
        return SQLITE_ERROR;
    pBt = db->aDb[iDb].pBt;
    /* A slot may have no b-tree: the temp database gets one only when it is first used. */
    if (pBt == 0)
        return SQLITE_ERROR;
    sqlite3BtreeEnter(pBt);
    sqlite3PagerSetCodec(sqlite3BtreePager(pBt), xCipher, xSizeChange, xFree, pRecord);
    sqlite3BtreeLeave(pBt);
    return SQLITE_OK;
}

/* Null means a bad index, a database not opened yet or a pager without a codec; the caller cannot
   tell these apart. */
void* zkdbPagerCipherArg(sqlite3* db, int iDb)
{
    Btree* pBt;
    void* p;
    if (iDb < 0 || iDb >= db->nDb)
        return 0;
    pBt = db->aDb[iDb].pBt;
    if (pBt == 0)
        return 0;
    sqlite3BtreeEnter(pBt);
    p = sqlite3PagerGetCodec(sqlite3BtreePager(pBt));
    sqlite3BtreeLeave(pBt);
    return p;
}

/* Closes the running count of overflow pages on each open database: a count above the recorded
   maximum replaces it, then counting starts at 0. With a maximum of 25, a count of 40 makes it 40,
   and a later count of 10 leaves it at 40. A pager under a hold is skipped, so its count runs on
   across statements. */
void zkdbPageReadsRestart(sqlite3* db)
{
    int i;
    for (i = 0; i < db->nDb; i++) {
        Btree* pBt = db->aDb[i].pBt;
        if (pBt) {
            Pager* pPager = sqlite3BtreePager(pBt);
            if (pPager->nOvflHold > 0)
                continue;
            if (pPager->nStmtOvfl > pPager->nStmtOvflMost)
                pPager->nStmtOvflMost = pPager->nStmtOvfl;
            pPager->nStmtOvfl = 0;
        }
    }
}

/* Holds nest and apply to the main database only. The count restarts just on the step from no hold
   to the first: +1 restarts it, a second +1 lets it run on, and one -1 still leaves a hold in
   place. */
void zkdbOverflowPagesHold(sqlite3* db, int delta)
{
    Btree* pBt;
    Pager* pPager;
    if (db == 0 || db->nDb < 1 || (pBt = db->aDb[0].pBt) == 0)
        return;
    pPager = sqlite3BtreePager(pBt);
    /* A job's count starts afresh. */
    if (pPager->nOvflHold == 0 && delta > 0) {
        if (pPager->nStmtOvfl > pPager->nStmtOvflMost)
            pPager->nStmtOvflMost = pPager->nStmtOvfl;
        pPager->nStmtOvfl = 0;
    }
    pPager->nOvflHold += delta;
    /* Without this floor an unmatched release would leave -1, and the next +1 would reach only 0
       and hold nothing. */
    if (pPager->nOvflHold < 0)
        pPager->nOvflHold = 0;
}

unsigned long long zkdbOverflowPagesMost(sqlite3* db, int reset)
{
    Btree* pBt;
    Pager* pPager;
    unsigned long long most;
    if (db == 0 || db->nDb < 1 || (pBt = db->aDb[0].pBt) == 0)
        return 0;
    pPager = sqlite3BtreePager(pBt);
    /* The running count may not have been folded into the maximum yet, so the larger of the two is
       the answer. */
    most = pPager->nStmtOvfl > pPager->nStmtOvflMost ? pPager->nStmtOvfl : pPager->nStmtOvflMost;
    if (reset)
        pPager->nStmtOvflMost = pPager->nStmtOvfl = 0;
    return most;
}

/* Deciphers the 16 bytes of aVers in place. Returns 0 on success or when there is no codec, and 1
   when the codec fails, in which case aVers is left as it was. */
int zkdbPagerDecipherVersion(Pager* pPager, unsigned char* aVers)
{
    /* The codec deciphers whole pages, each byte by its place alone: the
    ** bytes put at their place in a page of zeros decipher as they would in
    ** page 1. */
    unsigned char* aPage;
    int rc = SQLITE_OK;
    if (pPager->xCodec == 0)
        return 0;
    /* The pager's scratch page is overwritten here, so nothing may be kept in it across this call. */
    aPage = (unsigned char*)pPager->pTmpSpace;
    memset(aPage, 0, pPager->pageSize);
    memcpy(aPage + 24, aVers, 16);
    CODEC1(pPager, aPage, 1, 3, rc = SQLITE_NOMEM);
    if (rc == SQLITE_OK)
        memcpy(aVers, aPage + 24, 16);
    return rc != SQLITE_OK;
}

void zkdbSetError(sqlite3* db, int rc, const char* zMsg)
{
    zkdb_mutex_enter(db->mutex);
    if (zMsg) {
        /* The text goes through "%s" so that a percent sign in it is not taken as a format. */
        sqlite3ErrorWithMsg(db, rc, "%s", zMsg);
    } else {
        sqlite3Error(db, rc);
    }
    zkdb_mutex_leave(db->mutex);
}

/* Loads the schema if needed and hands xTable the table zName, looked up as
** an unqualified name in a statement would be (null when there is none). */
static int zkdbWithTable(sqlite3* db, const char* zName, void (*xTable)(sqlite3*, Table*, void*),
                         void* pArg)
{
    int rc;
    char* zErr = 0;
    /* The connection's mutex comes before the b-tree locks, and they are released in reverse. Both
       are held while xTable runs, which keeps the Table valid; the callback must not keep the
       pointer. */
    zkdb_mutex_enter(db->mutex);
    sqlite3BtreeEnterAll(db);
    rc = sqlite3Init(db, &zErr);
    if (rc == SQLITE_OK) {
        xTable(db, sqlite3FindTable(db, zName, 0), pArg);
        /* Clears an error left on the connection by an earlier call or by the callback. */
        sqlite3Error(db, SQLITE_OK);
    } else {
        /* With no message from the loader, a null format gives the standard text for rc. */
        sqlite3ErrorWithMsg(db, rc, zErr ? "%s" : 0, zErr);
    }
    sqlite3DbFree(db, zErr);
    sqlite3BtreeLeaveAll(db);
    zkdb_mutex_leave(db->mutex);
    return rc;
}

static void zkdbTableKind(sqlite3* db, Table* pTab, void* pKind)
{
    int* p = (int*)pKind;
    (void)db;
    if (pTab == 0) {
        *p = ZKDB_OBJECT_NONE;
    } else if (IsVirtual(pTab)) {
        *p = ZKDB_OBJECT_VIRTUAL_TABLE;
    } else if (pTab->pSelect) {
        *p = ZKDB_OBJECT_VIEW;
    } else {
        *p = ZKDB_OBJECT_TABLE;
    }
}

int zkdbSchemaObjectKind(sqlite3* db, const char* zName, int* pKind)
{
    *pKind = ZKDB_OBJECT_NONE;
    return zkdbWithTable(db, zName, zkdbTableKind, pKind);
}

/* Tries every node of the expression as a constant, then goes down into its operands. For "a = -5"
   the minus node gives -5 and its operand then gives 5, so the caller may receive more values than
   the clause compares with. */
static void zkdbEmitIntegers(sqlite3* db, Expr* p, void (*xValue)(void*, long long), void* pArg)
{
    zkdb_value* pVal = 0;
    if (p == 0)
        return;
    if (sqlite3ValueFromExpr(db, p, ENC(db), SQLITE_AFF_BLOB, &pVal) == SQLITE_OK && pVal) {
        if (zkdb_value_type(pVal) == SQLITE_INTEGER) {
            xValue(pArg, zkdb_value_int64(pVal));
        } else if (zkdb_value_type(pVal) == SQLITE_FLOAT) {
            double r = zkdb_value_double(pVal);
            /* The range test comes first because casting a double outside the range of long long
               is undefined. 3.0 is passed on as 3; 2.5 is dropped. */
            if (r >= -9.2e18 && r <= 9.2e18 && (double)(long long)r == r)
                xValue(pArg, (long long)r);
        }
        sqlite3ValueFree(pVal);
    }
    /* Such nodes have no children, and a token-only node is allocated without the child fields, so
       reading them would run past its end. */
    if (ExprHasProperty(p, EP_TokenOnly | EP_Leaf))
        return;
    zkdbEmitIntegers(db, p->pLeft, xValue, pArg);
    zkdbEmitIntegers(db, p->pRight, xValue, pArg);
    /* The union x holds either a subquery or a list. Lists, such as the values of IN (1, 2), are
       searched; subqueries are not. */
    if (!ExprHasProperty(p, EP_xIsSelect) && p->x.pList) {
        int i;
        for (i = 0; i < p->x.pList->nExpr; i++)
            zkdbEmitIntegers(db, p->x.pList->a[i].pExpr, xValue, pArg);
    }
}

/* Packs the caller's callback and its argument into the one pointer that zkdbWithTable passes
   through. */
struct zkdbIntegerSink
{
    void (*xValue)(void*, long long);
    void* pArg;
};

static void zkdbPartialIndexes(sqlite3* db, Table* pTab, void* pSink)
{
    struct zkdbIntegerSink* p = (struct zkdbIntegerSink*)pSink;
    Index* pIdx;
    /* An unknown table yields no values, and an index without a WHERE clause has a null
       expression, which ends the search at once. */
    for (pIdx = pTab ? pTab->pIndex : 0; pIdx; pIdx = pIdx->pNext)
        zkdbEmitIntegers(db, pIdx->pPartIdxWhere, p->xValue, p->pArg);
}

int zkdbPartialIndexIntegers(sqlite3* db, const char* zTable, void (*xValue)(void*, long long),
                             void* pArg)
{
    struct zkdbIntegerSink sink;
    sink.xValue = xValue;
    sink.pArg = pArg;
    return zkdbWithTable(db, zTable, zkdbPartialIndexes, &sink);
}
