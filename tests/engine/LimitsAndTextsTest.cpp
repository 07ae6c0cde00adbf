// The engine's program-size limit and its result texts.
#include "EngineFixture.h"

using namespace enginetest;

namespace {

constexpr int kOpLimit = 25000;

// A statement whose program grows by a few operations per WHEN and by one per
// constant result column.
std::string statement(int whens, int columns)
{
    // The parameter stays unbound and is therefore NULL, which matches no WHEN; without an ELSE
    // the CASE gives NULL.
    std::string sql = "SELECT CASE ?1";
    for (int i = 0; i < whens; ++i)
        sql += " WHEN " + std::to_string(i) + " THEN " + std::to_string(i);
    sql += " END";
    for (int i = 0; i < columns; ++i)
        sql += ",0";
    return sql;
}

// Operations in the statement's program, or minus the result code.
int operations(Db& d, const std::string& sql)
{
    // EXPLAIN returns one row per operation, so the row count is the program's size. Failures come
    // back negative and cannot be taken for a size.
    int rc = SQLITE_OK;
    const auto rows = d.column("EXPLAIN " + sql, &rc);
    return rc == SQLITE_OK ? int(rows.size()) : -rc;
}

// A statement of exactly n operations.
std::string statementOf(Db& d, int n)
{
    // Measures the cost of one WHEN, fills up with as many as fit and makes up the rest with
    // constant columns. If base were 300 and perWhen 3, n = 12800 would take 4166 more WHENs and 2
    // columns. n must not be below base.
    const int base = operations(d, statement(100, 0));
    const int perWhen = operations(d, statement(101, 0)) - base;
    EXPECT_EQ(operations(d, statement(100, 1)) - base, 1);
    const int whens = 100 + (n - base) / perWhen;
    const std::string sql = statement(whens, n - base - (whens - 100) * perWhen);
    // Confirms the sum, which assumes that each further WHEN costs the same.
    EXPECT_EQ(operations(d, sql), n);
    return sql;
}

} // namespace

TEST(Limits, ProgramOfTheLimitRunsAndOneMoreOperationIsRefused)
{
    TempFolder dir;
    Db d(dir.File("v.zkv4"));
    for (int n : {12800, 21505, kOpLimit}) {
        SCOPED_TRACE(n);
        int rc = SQLITE_ERROR;
        const std::string sql = statementOf(d, n);
        // One row whose NULL is turned into an empty string by column().
        EXPECT_EQ(d.column(sql, &rc), std::vector<std::string>{""});
        EXPECT_EQ(rc, SQLITE_OK) << d.message;
    }
    // The statement ends in its result columns, so one more constant adds one operation, making
    // 25001.
    const std::string tooLong = statementOf(d, kOpLimit) + ",0";
    int rc = SQLITE_OK;
    d.column(tooLong, &rc);
    EXPECT_EQ(rc, SQLITE_NOMEM);
    // A lower limit set on the connection holds exactly as well.
    zkdb_limit(d.db, SQLITE_LIMIT_VDBE_OP, 1000);
    // The short statement is measured first and then padded: if it took 10 operations, 990 columns
    // would reach 1000, and 991 would go over.
    EXPECT_EQ(operations(d, statement(1, 1000 - operations(d, statement(1, 0)))), 1000);
    EXPECT_EQ(operations(d, statement(1, 1001 - operations(d, statement(1, 0)))), -SQLITE_NOMEM);
}

TEST(ResultTexts, EachCodeOnTheViewersPathHasItsText)
{
    const std::pair<int, const char*> texts[] = {
        {SQLITE_OK, "not an error"},
        {SQLITE_ERROR, "SQL logic error or missing database"},
        {SQLITE_BUSY, "database is locked"},
        {SQLITE_NOMEM, "out of memory"},
        {SQLITE_CORRUPT, "database disk image is malformed"},
        {SQLITE_CANTOPEN, "unable to open database file"},
        {SQLITE_MISUSE, "library routine called out of sequence"},
        {SQLITE_NOTADB, "file is encrypted or is not a database"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_STREQ(zkdb_errstr(code), text) << code;
}

TEST(ResultTexts, StatementOnAFailedOpenIsOutOfSequence)
{
    TempFolder dir;
    // The open may create a file but not the missing folder. Passing no key keeps zkdb_key from
    // being called on the failed handle.
    Db d(dir.File("no-such-folder/v.zkv4"), nullptr);
    ASSERT_EQ(d.openRc, SQLITE_CANTOPEN);
    // A failed open still hands back a handle, which the destructor closes.
    ASSERT_NE(d.db, nullptr);
    zkdb_stmt* st = nullptr;
    const int rc = zkdb_prepare_v2(d.db, "SELECT 1", -1, &st, nullptr);
    EXPECT_EQ(rc, SQLITE_MISUSE);
    EXPECT_EQ(st, nullptr);
    EXPECT_STREQ(zkdb_errstr(rc), "library routine called out of sequence");

    // On a working connection the message names the missing table, while the text for the code
    // stays general.
    Db good(dir.File("v.zkv4"));
    EXPECT_EQ(good.exec("SELECT * FROM nosuch"), SQLITE_ERROR);
    EXPECT_EQ(good.message, "no such table: nosuch");
    EXPECT_STREQ(zkdb_errstr(zkdb_errcode(good.db)), "SQL logic error or missing database");
}
