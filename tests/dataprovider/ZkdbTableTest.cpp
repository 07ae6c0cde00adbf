/*
 * Checks how query results are read by three routes: a TZKDBTable built straight on a connection
 * handle, one-row tables handed to a ForEachRow callback, and TZKDBRow objects handed to
 * ForEachRowInPlace. A table starts on its first row, so callers test AtEnd before they read, step
 * with MoveNext, and get the current row's cells from the accessors. The fixture tests run their
 * SQL on an in-memory database made anew for each test, while the lock and row tests write a
 * volume into a temporary folder. The row tests compare the routes with one another cell by cell.
 */
#include "DataProvider/connection/Zkdb.h"
#include "DataProvider/connection/ZkdbError.h"
#include "TempFolder.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>
#include <zkdb.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

class ZkdbTableTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so several tests can create a table
    // named t without clashing.
    zktest::Connection db{":memory:", nullptr};

    TZKDBTable Query(const std::string& sql) { return TZKDBTable(db.Handle(), sql); }

    // Runs sql, expects it to fail, and hands back the error.
    EZKDBError Failure(const std::string& sql)
    {
        try {
            // The constructor itself runs the statement, so prepare and step errors both surface
            // here and no accessor call is needed.
            TZKDBTable table(db.Handle(), sql);
        } catch (const EZKDBError& e) {
            return e;
        }
        ADD_FAILURE() << "no error for: " << sql;
        // ADD_FAILURE records the failure but does not leave the function, which still has to
        // return an error object. The fatal macros cannot be used in a function that returns a
        // value.
        return EZKDBError("none");
    }
};

TEST_F(ZkdbTableTest, EmptyResultIsAtEndWithNoColumns)
{
    db.Exec("CREATE TABLE t(a INTEGER, b TEXT)");
    // The query names two columns, yet a result without rows reports none, so looking up "a" gives
    // -1 as an unknown name would.
    TZKDBTable table = Query("select a, b from t");
    EXPECT_TRUE(table.AtEnd());
    EXPECT_EQ(table.RowCount(), 0);
    EXPECT_EQ(table.ColumnCount(), 0);
    EXPECT_EQ(table.ColumnIndex("a"), -1);
    EXPECT_FALSE(table.MoveNext());
    EXPECT_TRUE(table.AtEnd());
}

TEST_F(ZkdbTableTest, CursorWalksEveryRowOnce)
{
    TZKDBTable table = Query("select 1 union all select 2 union all select 3");
    std::vector<int> seen;
    // AtEnd is tested before the first read because the table already stands on row one; a
    // MoveNext up front would skip the 1.
    for (; !table.AtEnd(); table.MoveNext())
        seen.push_back(table.GetInt(0));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(table.MoveNext());
}

TEST_F(ZkdbTableTest, ColumnIndexIgnoresLetterCase)
{
    for (const char* spelling : {"ImageID", "imageid", "IMAGEID", "iMaGeId"}) {
        SCOPED_TRACE(spelling);
        // The wanted column stands second, so the expected index 1 cannot be confused with a
        // default of 0.
        TZKDBTable table = Query(std::string("select 5 as ID, 7 as ") + spelling);
        for (const char* asked : {"ImageID", "imageid", "IMAGEID"})
            EXPECT_EQ(table.ColumnIndex(asked), 1) << asked;
        // A mere prefix of the name must not match.
        EXPECT_EQ(table.ColumnIndex("Image"), -1);
        EXPECT_EQ(table.GetInt(table.ColumnIndex("ImageID")), 7);
    }
}

TEST_F(ZkdbTableTest, ColumnIndexGivesTheFirstOfTwoEqualNames)
{
    // The two names differ only in case, so both match "a"; the lower index wins.
    TZKDBTable table = Query("select 1 as a, 2 as A");
    EXPECT_EQ(table.ColumnIndex("a"), 0);
}

// Integers are cut to 32 bits and read as signed: 4294967297 is 2^32 + 1 and leaves 1, while
// 2147483648 is 2^31 and becomes the smallest int32. GetString formats the value after the cut, so
// it agrees with GetInt.
TEST_F(ZkdbTableTest, IntegersKeepTheirLowThirtyTwoBits)
{
    struct Case
    {
        const char* literal;
        std::int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {"7", 7, "7"},    {"4294967297", 1, "1"}, // 2^32 + 1
        {"-1", -1, "-1"}, {"2147483648", std::numeric_limits<std::int32_t>::min(), "-2147483648"},
        {"0", 0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        TZKDBTable table = Query(std::string("select ") + c.literal);
        EXPECT_EQ(table.ColumnType(0), TZKDBTable::TypeInteger);
        EXPECT_EQ(table.GetInt(0), c.value);
        EXPECT_EQ(table.GetString(0), c.text);
        // GetFloat and GetText do not convert an integer cell; they give the same values as for
        // NULL.
        EXPECT_EQ(table.GetFloat(0), 0.0);
        EXPECT_EQ(table.GetText(0), "0");
    }
}

TEST_F(ZkdbTableTest, FloatsAreNarrowedToSinglePrecision)
{
    TZKDBTable table = Query("select 0.1, 2.5");
    // 0.1 has no exact binary form, so the trip through float shows: the nearest float, widened
    // again, prints as 0.100000001490116 to 15 significant digits. 2.5 is exact in both precisions
    // and comes back unchanged.
    EXPECT_EQ(table.GetFloat(0), static_cast<double>(0.1f));
    EXPECT_EQ(table.GetString(0), "0.100000001490116");
    EXPECT_EQ(table.GetString(1), "2.5");
    EXPECT_EQ(table.GetInt(0), 0);
}

TEST_F(ZkdbTableTest, TextIsCutAtItsFirstNul)
{
    // The first value holds five characters, ab, a NUL and cd, of which only the two before the
    // NUL are kept. An empty text stays empty and does not turn into the "0" that a NULL gives.
    TZKDBTable table = Query("select 'ab' || char(0) || 'cd', '', '一号楼'");
    EXPECT_EQ(table.GetText(0), "ab");
    EXPECT_EQ(table.GetString(1), "");
    EXPECT_EQ(table.GetString(2), "一号楼");
    EXPECT_EQ(table.GetInt(2), 0);
}

TEST_F(ZkdbTableTest, NullReadsAsTheAbsentValueOfEachAccessor)
{
    TZKDBTable table = Query("select NULL");
    EXPECT_EQ(table.ColumnType(0), TZKDBTable::TypeNull);
    EXPECT_EQ(table.GetInt(0), 0);
    EXPECT_EQ(table.GetFloat(0), 0.0);
    EXPECT_EQ(table.GetText(0), "0");
    EXPECT_EQ(table.GetString(0), "0");
    EXPECT_EQ(table.GetBlob(0), nullptr);
}

// A NULL in the first row must not hide the values of later rows.
TEST_F(ZkdbTableTest, EveryCellAnswersFromItsOwnType)
{
    // The columns have no declared type, so the engine stores each value as written and one column
    // can hold NULL, an integer and a text in turn.
    db.Exec("CREATE TABLE t(n, name, img);"
            "INSERT INTO t VALUES(NULL, NULL, NULL), (3, '基础', 2), ('x', 5, X'01')");
    TZKDBTable table = Query("select n, name, img from t");
    EXPECT_EQ(table.ColumnType(1), TZKDBTable::TypeNull);
    EXPECT_EQ(table.GetString(1), "0");
    ASSERT_TRUE(table.MoveNext());
    EXPECT_EQ(table.GetInt(0), 3);
    EXPECT_EQ(table.GetString(1), "基础");
    EXPECT_EQ(table.GetInt(2), 2);
    ASSERT_TRUE(table.MoveNext());
    EXPECT_EQ(table.GetInt(0), 0);
    EXPECT_EQ(table.GetString(0), "x");
    // GetText answers only for text cells, so the integer 5 reads "0" here, while GetString
    // formats it as "5".
    EXPECT_EQ(table.GetText(1), "0");
    EXPECT_EQ(table.GetString(1), "5");
    ASSERT_NE(table.GetBlob(2), nullptr);
    EXPECT_EQ(table.GetString(2), "<Blob>");
}

TEST_F(ZkdbTableTest, BlobsOfNoBytesGiveNoStream)
{
    // The first row holds a real blob of three bytes, one of them zero, which shows that blobs are
    // not cut at a NUL as texts are.
    db.Exec("CREATE TABLE t(b BLOB); INSERT INTO t VALUES(X'00FF10'), (X''), (NULL)");
    TZKDBTable table = Query("select b from t");
    ASSERT_NE(table.GetBlob(0), nullptr);
    EXPECT_EQ(*table.GetBlob(0), (TBytes{0x00, 0xff, 0x10}));
    EXPECT_EQ(table.GetString(0), "<Blob>");
    for (const char* row : {"empty", "null"}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(table.MoveNext());
        // An empty blob and a NULL look the same to the caller: both give a null pointer, so it
        // must be tested before it is dereferenced.
        EXPECT_EQ(table.GetBlob(0), nullptr);
        // Still a blob column.
        EXPECT_EQ(table.GetString(0), "<Blob>");
    }
}

TEST_F(ZkdbTableTest, AccessOutsideTheTableThrows)
{
    TZKDBTable table = Query("select 1, 2");
    // Valid columns are 0 and 1, so -1 and 2 lie just beyond either end. An unknown name throws
    // when a value is asked for, though ColumnIndex answers it with -1.
    EXPECT_THROW(table.GetInt(-1), std::out_of_range);
    EXPECT_THROW(table.GetString(2), std::out_of_range);
    EXPECT_THROW(table.GetString("nosuch"), std::out_of_range);
    // This leaves the only row. Column 0 was valid until now, so the throw below comes from the
    // cursor being at the end.
    table.MoveNext();
    EXPECT_THROW(table.GetInt(0), std::out_of_range);
}

TEST_F(ZkdbTableTest, FailuresCarryTheProviderTextAndTheEngineCause)
{
    struct Case
    {
        const char* sql;
        const char* what;
        const char* cause;
    };
    // The last statement takes abs of -2^63, whose result 2^63 is one more than a signed 64-bit
    // integer can hold. It is spelled as a subtraction because 9223372036854775808 alone does not
    // fit an integer literal and would be read as a real.
    const Case cases[] = {
        {"select * from nosuch", "Error executing SQL", "no such table: nosuch"},
        {"selec 1", "Error executing SQL", "syntax error"},
        {"", "Could not prepare SQL statement", ""},
        {"  -- only a comment", "Could not prepare SQL statement", ""},
        // Fails while stepping, after the prepare went well.
        {"select abs(-9223372036854775807 - 1)", "Error executing SQL", "integer overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const EZKDBError e = Failure(c.sql);
        EXPECT_STREQ(e.what(), c.what);
        // The cause is searched for a part of the text, since the engine puts detail around it,
        // such as the token near a syntax error.
        EXPECT_NE(e.Cause().find(c.cause), std::string::npos) << e.Cause();
        // Every statement is finalized, also on the way out of an error.
        EXPECT_EQ(zkdb_next_stmt(db.Handle(), nullptr), nullptr);
    }
}

TEST(ZkdbTableBusyTest, LockedVolumeIsBusyAtOnce)
{
    zktest::TempFolder dir;
    const std::string path = dir.File("locked.zkv4");
    zktest::MakeVolume(path, zktest::TestKey, "CREATE TABLE t(a); INSERT INTO t VALUES(1)");
    zktest::Connection holder(path, zktest::TestKey);
    // The transaction is left open on purpose: the exclusive lock lasts as long as holder does,
    // which outlives reader because it is declared first.
    holder.Exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES(2)");

    zktest::Connection reader(path, zktest::TestKey);
    try {
        TZKDBTable table(reader.Handle(), "select a from t");
        FAIL() << "no error";
    } catch (const EZKDBError& e) {
        EXPECT_STREQ(e.what(), "ZKDB is Busy");
        EXPECT_EQ(e.Code(), SQLITE_BUSY);
        EXPECT_EQ(e.Kind(), TZKDBErrorKind::Busy);
    }
    // The busy path must also finalize its statement, or it would still be listed on the
    // connection.
    EXPECT_EQ(zkdb_next_stmt(reader.Handle(), nullptr), nullptr);
}

} // namespace

namespace {

// Row by row, each row reads as it does in the whole result: the column types
// stay those of the first row.
TEST(ZkdbRowsTest, ForEachRowReadsEveryRowAsTheWholeResultDoes)
{
    zktest::TempFolder dir;
    const std::string path = dir.File("rows.zkv4");
    // The first row sets the column types to blob, NULL and integer, and later rows put other
    // types in the same columns. 4294967301 is 2^32 + 5, so the cut to 32 bits is covered too.
    zktest::MakeVolume(path, nullptr,
                       "CREATE TABLE t(a, b, c);"
                       "INSERT INTO t VALUES(x'01', NULL, 1), (NULL, 'a', 2.5),"
                       "(NULL, NULL, 'z'), (7, x'', 4294967301);");
    TZKDB db;
    ASSERT_TRUE(db.Open(path, nullptr));
    const std::string sql = "select a, b, c from t";
    const auto whole = db.Query(sql);
    std::vector<std::string> expected;
    // Each cell becomes one string of its text, its own type and its column's type, so a single
    // vector comparison covers all three.
    for (; !whole->AtEnd(); whole->MoveNext())
        for (std::int32_t c = 0; c < whole->ColumnCount(); ++c)
            expected.push_back(whole->GetString(c) + "/" + std::to_string(whole->CellType(c)) +
                               "/" + std::to_string(whole->ColumnType(c)));
    std::vector<std::string> seen;
    db.ForEachRow(sql, {}, [&seen](const TZKDBTable& row) {
        EXPECT_EQ(row.RowCount(), 1);
        for (std::int32_t c = 0; c < row.ColumnCount(); ++c)
            seen.push_back(row.GetString(c) + "/" + std::to_string(row.CellType(c)) + "/" +
                           std::to_string(row.ColumnType(c)));
    });
    EXPECT_EQ(seen, expected);
    // Four rows of three columns make 12 entries; without this, two empty lists would also compare
    // equal.
    EXPECT_EQ(seen.size(), 12u);
}

// Read in place, a row answers exactly as the whole result's row does, and
// the value limits fail or blank the same values with the same errors.
TEST(ZkdbRowsTest, RowsReadInPlaceAnswerAsTheWholeResultDoes)
{
    zktest::TempFolder dir;
    const std::string path = dir.File("rows.zkv4");
    zktest::MakeVolume(path, nullptr,
                       "CREATE TABLE t(a, b, c, d);"
                       "INSERT INTO t VALUES(x'01', NULL, 1, 'n'), (NULL, 'a', 2.5, -1),"
                       "(NULL, NULL, 'z', 1.1), (7, x'', 4294967301, 'a' || char(0) || 'b'),"
                       "(x'0203', 'longer text', -4294967297, x'');");
    TZKDB db;
    ASSERT_TRUE(db.Open(path, nullptr));
    const std::string sql = "select a, b, c, d as Name from t";
    struct Case
    {
        const char* what;
        TValueLimits limits;
    };
    // With nMaxBlob 1 the one-byte x'01' still fits and the two-byte x'0203' does not. With
    // nMaxText 5 the eleven characters of 'longer text' are too many.
    const Case cases[] = {
        {"no limits", {}},
        {"a blob over its limit reads as none", {.nMaxBlob = 1}},
        {"a text over its limit fails", {.nMaxText = 5}},
        {"the total over its limit fails", {.nMaxTotal = 12, .strWhat = "node names"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs one of the two routes and returns what it saw. The visitor it passes on is generic,
        // so the same code reads a TZKDBTable and a TZKDBRow.
        const auto read = [&](auto&& forEach) {
            std::vector<std::string> seen;
            try {
                forEach([&seen](const auto& row) {
                    for (const char* name : {"A", "b", "C", "name"}) {
                        const std::int32_t column = row.ColumnIndex(name);
                        std::string text;
                        // The two types return text differently. The branch not taken is never
                        // instantiated for the other type, so it need not compile there.
                        if constexpr (std::is_same_v<std::decay_t<decltype(row)>, TZKDBRow>)
                            row.AppendString(column, text);
                        else
                            text = row.GetString(column);
                        seen.push_back(text + "/" + std::to_string(row.CellType(column)) + "/" +
                                       std::to_string(row.GetInt(column)));
                    }
                });
            } catch (const EZKDBError& e) {
                // The error is added behind the cells already seen, so the comparison also covers
                // the row at which the route failed.
                seen.push_back(std::string("error: ") + e.what() + ": " + e.Cause());
            }
            return seen;
        };
        const std::vector<std::string> expected = read([&](const auto& visit) {
            db.ForEachRow(sql, c.limits, [&visit](const TZKDBTable& row) { visit(row); });
        });
        const std::vector<std::string> inPlace = read([&](const auto& visit) {
            db.ForEachRowInPlace(sql, c.limits, [&visit](const TZKDBRow& row) { visit(row); });
        });
        EXPECT_EQ(inPlace, expected);
        // Two routes that both failed before the first row would agree on a single error entry;
        // this demands more than that.
        EXPECT_GE(expected.size(), 4u);
    }
    // Counts the callbacks, because the expectations inside would pass unnoticed if no row were
    // visited. Columns run from 0 to 3, so 4 and -1 are the nearest indexes outside.
    std::int32_t outside = 0;
    db.ForEachRowInPlace(sql, {}, [&outside](const TZKDBRow& row) {
        EXPECT_EQ(row.ColumnIndex("none"), -1);
        EXPECT_THROW(row.GetInt(4), std::out_of_range);
        EXPECT_THROW(row.CellType(-1), std::out_of_range);
        ++outside;
    });
    EXPECT_EQ(outside, 5);
}

} // namespace
