// The volume engine against the unchanged library: scripts written for each
// feature at every page size, and the seeds of the differential fuzz target,
// must give the same rows, errors and final contents, and the enciphered
// file must decipher to the plain one.
#include "EngineDiff.h"
#include "FileBytes.h"
#include "SqlGenerator.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace enginediff;

namespace {

namespace fs = std::filesystem;

// One row of the table below. It names no page size, because the test that walks the table puts
// the size in front and runs the same statements at each one.
struct HandScript
{
    // Goes into the failure trace beside the page size, so each row needs a name of its own.
    const char* name;
    std::vector<std::string> statements;
};

// "\x01" stands for the reserved-name prefix, "\x02" for it in upper case.
const HandScript kScripts[] = {
    {"joins, aggregates and compound queries",
     {"CREATE TABLE a(id INTEGER PRIMARY KEY, k TEXT COLLATE NOCASE, v REAL)",
      "CREATE TABLE b(id INTEGER PRIMARY KEY, aid INTEGER, note TEXT)",
      "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 300) "
      "INSERT INTO a SELECT i, char(65 + i % 7), i * 0.25 FROM r",
      "INSERT INTO b SELECT id, id % 50, printf('%.*c', id % 90, 'n') FROM a WHERE id % 3 = 0",
      "SELECT a.k, count(b.id), sum(a.v), group_concat(DISTINCT b.aid) FROM a LEFT JOIN b ON "
      "b.aid = a.id GROUP BY a.k HAVING count(*) > 2 ORDER BY 1",
      "SELECT k FROM a WHERE id < 20 UNION SELECT note FROM b WHERE id < 30 EXCEPT SELECT 'c' "
      "ORDER BY 1",
      "SELECT x.k, y.k FROM a x JOIN a y ON x.id = y.id + 1 WHERE x.id BETWEEN 5 AND 9",
      "SELECT avg(v), min(k), max(k), total(id), count(DISTINCT k) FROM a"}},
    {"windows and common table expressions",
     {"CREATE TABLE s(g, n INTEGER, t TEXT)",
      "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 120) "
      "INSERT INTO s SELECT i % 5, i, hex(i * 7919) FROM r",
      "SELECT g, n, row_number() OVER w, rank() OVER w, lag(n, 2) OVER w, ntile(3) OVER w, "
      "sum(n) OVER (PARTITION BY g ORDER BY n ROWS BETWEEN 2 PRECEDING AND CURRENT ROW) "
      "FROM s WINDOW w AS (PARTITION BY g ORDER BY t) ORDER BY g, n",
      "SELECT n, percent_rank() OVER (ORDER BY t), cume_dist() OVER (ORDER BY t), "
      "first_value(t) OVER (ORDER BY n GROUPS BETWEEN 1 PRECEDING AND 1 FOLLOWING EXCLUDE TIES) "
      "FROM s WHERE n < 30",
      "WITH RECURSIVE f(i, v) AS (SELECT 1, 1 UNION ALL SELECT i + 1, v * (i + 1) FROM f WHERE "
      "i < 20), c AS (SELECT g, count(*) AS k FROM s GROUP BY g) SELECT * FROM f, c WHERE f.i = "
      "c.g"}},
    {"renames with automatic indexes",
     {"CREATE TABLE old(a UNIQUE, b, c INTEGER, UNIQUE(b, c), PRIMARY KEY(c))",
      "INSERT INTO old VALUES(1, 'x', 1), (2, 'y', 2), (3, 'y', 3)",
      "CREATE INDEX oldb ON old(b DESC) WHERE a > 1",
      "CREATE VIEW oldv AS SELECT a, b FROM old WHERE c > 1",
      "CREATE TRIGGER oldt AFTER INSERT ON old BEGIN UPDATE old SET b = b || '!' WHERE c = "
      "new.c; END",
      "ALTER TABLE old RENAME TO renamed", "ALTER TABLE renamed RENAME COLUMN b TO bee",
      "ALTER TABLE renamed ADD COLUMN d TEXT DEFAULT 'dflt'",
      "INSERT INTO renamed(a, bee, c) VALUES(4, 'z', 4)",
      "SELECT type, name, tbl_name, sql FROM \x01master ORDER BY name", "SELECT * FROM oldv",
      "INSERT INTO renamed(a, bee, c) VALUES(1, 'q', 9)", "PRAGMA integrity_check"}},
    {"statistics and AUTOINCREMENT",
     {"CREATE TABLE q(id INTEGER PRIMARY KEY AUTOINCREMENT, k, UNIQUE(k))",
      "CREATE INDEX qk ON q(k, id)",
      "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 200) "
      "INSERT INTO q(k) SELECT i % 97 + i FROM r",
      "DELETE FROM q WHERE id > 150", "INSERT INTO q(k) VALUES(-1)", "ANALYZE",
      "SELECT * FROM \x01stat1 ORDER BY tbl, idx", "SELECT * FROM \x02SEQUENCE",
      "SELECT k FROM q WHERE k BETWEEN 10 AND 40 ORDER BY k DESC", "ALTER TABLE q RENAME TO q2",
      "SELECT * FROM \x01sequence", "ANALYZE q2", "SELECT tbl, idx FROM \x01stat1 ORDER BY 1, 2"}},
    {"values on overflow pages, vacuum and a new page size",
     {"PRAGMA auto_vacuum=INCREMENTAL", "CREATE TABLE big(id INTEGER PRIMARY KEY, t TEXT, b BLOB)",
      "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 24) INSERT INTO "
      "big SELECT i, printf('%.*c', i * 2900, 'a'), zeroblob(i * 1500) FROM r",
      "UPDATE big SET t = replace(t, 'aa', 'ab') WHERE id % 2 = 0",
      "DELETE FROM big WHERE id % 3 = 0", "PRAGMA incremental_vacuum(5)",
      "SELECT id, length(t), substr(t, 2000, 8), length(b) FROM big", "VACUUM",
      "PRAGMA page_size=512; VACUUM", "SELECT sum(length(t)) FROM big",
      "PRAGMA page_size=32768; VACUUM",
      "INSERT INTO big VALUES(99, printf('%.*c', 70000, 'z'), "
      "NULL)",
      "PRAGMA integrity_check"}},
    {"transactions, savepoints and a small page cache",
     {"PRAGMA cache_size=10",
      "CREATE TABLE j(id INTEGER PRIMARY KEY, v TEXT)",
      "CREATE INDEX jv ON j(v)",
      "BEGIN",
      "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 400) INSERT INTO "
      "j SELECT i, printf('%.*c', 300 + i, 'v') FROM r",
      "SAVEPOINT s1",
      "UPDATE j SET v = upper(v) WHERE id > 100",
      "DELETE FROM j WHERE id < 50",
      "ROLLBACK TO s1",
      "UPDATE j SET v = 'short' WHERE id % 7 = 0",
      "RELEASE s1",
      "COMMIT",
      "BEGIN",
      "DELETE FROM j",
      "CREATE TABLE gone(x)",
      "ROLLBACK",
      "SELECT count(*), sum(length(v)) FROM j",
      "SELECT name FROM \x01master ORDER BY 1",
      "PRAGMA journal_mode=TRUNCATE",
      "BEGIN",
      "UPDATE j SET v = v || v WHERE id < 40",
      "ROLLBACK",
      "SELECT sum(length(v)) FROM j"}},
    {"the engine's own names",
     {"CREATE TABLE \x01x(a)", "CREATE TABLE \x02Y(a)", "CREATE TABLE \x01(a)",
      "CREATE TABLE t(a UNIQUE)", "CREATE INDEX i ON \x01master(name)",
      "CREATE TRIGGER tr AFTER INSERT ON \x01master BEGIN SELECT 1; END", "DROP TABLE \x01master",
      "ALTER TABLE \x01master RENAME TO m", "ALTER TABLE t RENAME TO \x01t",
      "CREATE VIEW \x01v AS SELECT 1", "SELECT name, sql IS NULL FROM \x01master ORDER BY 1",
      "SELECT * FROM \x01temp_master", "SELECT * FROM \x01nothing"}},
    {"integer texts at the edges of the integer range",
     {"CREATE TABLE n(a NUMERIC, b INTEGER, c REAL, d)",
      "INSERT INTO n SELECT v, v, v, v FROM (SELECT '9223372036854775807' AS v UNION ALL SELECT "
      "'9223372036854775808' UNION ALL SELECT '-9223372036854775808' UNION ALL SELECT "
      "'-9223372036854775809' UNION ALL SELECT '18446744073709551616' UNION ALL SELECT "
      "'1e19' UNION ALL SELECT ' 42 ')",
      "SELECT typeof(a), a, typeof(b), b, typeof(c), c, d + 0, CAST(d AS INTEGER), "
      "CAST(d AS NUMERIC) FROM n ORDER BY rowid"}},
    {"other text encodings",
     {"PRAGMA encoding='UTF-16le'", "CREATE TABLE u(t TEXT COLLATE NOCASE)",
      "INSERT INTO u VALUES('汉字'), ('Abc'), (printf('%.*c', 3000, 'w')), ('abc')",
      "SELECT t, length(t), hex(t) FROM u ORDER BY t", "PRAGMA encoding"}},
};

// Lists the regular files lying directly in the seed folder; subfolders are passed over and not
// searched. An empty folder gives an empty list, which the caller has to refuse.
std::vector<fs::path> SeedFiles()
{
    std::vector<fs::path> files;
    // This form of directory_iterator throws when the folder cannot be opened, so a wrong path
    // ends the test with an exception and does not pass for a folder without seeds.
    for (const auto& entry : fs::directory_iterator(ZK_ENGINE_DIFF_SEEDS))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    // The iterator yields entries in no specified order; sorting by path makes repeated runs take
    // the seeds in the same order.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

// Nine scripts at eight page sizes make 72 runs. They share one folder, so the test relies on a
// run not being swayed by files that the run before it left there.
TEST(EngineDiff, HandWrittenScriptsAgreeAtEveryPageSize)
{
    zktest::TempFolder dir;
    for (const HandScript& hand : kScripts) {
        // Doubling gives 512, 1024, 2048 and so on up to 65536; the next step, 131072, ends the
        // loop.
        for (int pageSize = 512; pageSize <= 65536; pageSize *= 2) {
            SCOPED_TRACE(std::string(hand.name) + ", page size " + std::to_string(pageSize));
            Script script{pageSize, {"PRAGMA page_size=" + std::to_string(pageSize)}};
            script.statements.insert(script.statements.end(), hand.statements.begin(),
                                     hand.statements.end());
            // An empty report means agreement. EXPECT rather than ASSERT lets the remaining sizes
            // and scripts run after a difference, so one pass shows whether it depends on the page
            // size.
            EXPECT_EQ(RunDifferential(script, dir.Path().string()), "");
        }
    }
}

TEST(EngineDiff, FuzzSeedsAgree)
{
    zktest::TempFolder dir;
    const auto seeds = SeedFiles();
    // Without this check a folder with no seeds would skip the loop and the test would pass having
    // compared nothing.
    ASSERT_FALSE(seeds.empty());
    for (const fs::path& seed : seeds) {
        // A seed is raw input for the generator, not SQL. The script it stands for therefore
        // changes whenever the generator reads its bytes differently.
        const auto bytes = zktest::ReadFile(seed.string());
        const Script script = GenerateScript(bytes.data(), bytes.size());
        // A failure prints the generated SQL along with the seed's file name, since the bytes of
        // the seed alone would not tell a reader which statements ran.
        EXPECT_EQ(RunDifferential(script, dir.Path().string()), "") << seed.filename() << ":\n"
                                                                    << ScriptText(script);
    }
}

// The adaptation refuses to drop its statistics table where the library lets
// it go: the comparison must see that, statement and all.
TEST(EngineDiff, ReportsADifferenceWithItsStatement)
{
    zktest::TempFolder dir;
    // The DROP is the fifth entry, and the report is expected to count from 1. ANALYZE has to come
    // before it, as that is what creates the statistics table.
    const Script script{1024,
                        {"CREATE TABLE t(a)", "CREATE INDEX i ON t(a)",
                         "INSERT INTO t VALUES(1), (2)", "ANALYZE", "DROP TABLE \x01stat1",
                         "SELECT 1"}};
    // The report must hold both the failing statement, with \x01 written out as zkdb_, and the
    // engine's own error text. Adding a statement before the DROP shifts the number 5 below.
    const std::string report = RunDifferential(script, dir.Path().string());
    EXPECT_NE(report.find("statement 5: DROP TABLE zkdb_stat1"), std::string::npos) << report;
    EXPECT_NE(report.find("table zkdb_stat1 may not be dropped"), std::string::npos) << report;
}

// Plain and enciphered files may differ where a page holds nothing (free
// space, the body of a freeblock); every byte that the b-tree reads must
// agree. Page 2 holds three rows of 24-byte cells from its end, the middle
// one deleted into a freeblock.
TEST(EngineDiff, FilesCompareByTheBytesThatTheirPagesUse)
{
    zktest::TempFolder dir;
    // A 20-character row takes 24 bytes: one for the payload size, one for the rowid, two for the
    // record header and 20 of text. In page 2 the cells thus start at 1000, 976 and 952, and the
    // DELETE turns bytes 976 to 999 into a freeblock whose first four bytes hold its link and its
    // size.
    const Script script{1024,
                        {"PRAGMA page_size=1024", "CREATE TABLE t(a)",
                         "INSERT INTO t VALUES(printf('%.*c', 20, 'a'))",
                         "INSERT INTO t VALUES(printf('%.*c', 20, 'b'))",
                         "INSERT INTO t VALUES(printf('%.*c', 20, 'c'))",
                         "DELETE FROM t WHERE rowid = 2"}};
    // This run also leaves behind the two files that the cases below work on, so a difference here
    // has to stop the test.
    ASSERT_EQ(RunDifferential(script, dir.Path().string()), "");
    const std::string plain = (dir.Path() / "plain.zkv4").string();
    const std::string keyed = (dir.Path() / "enciphered.zkv4").string();
    const auto original = zktest::ReadFile(keyed);
    // Two pages of 1024 bytes: the schema on page 1 and the table on page 2. The offsets in the
    // cases hold only for this layout.
    ASSERT_EQ(original.size(), 2048u);
    const struct
    {
        // Counted from the start of the file, so 1024 + 3 is byte 3 of page 2, where the cell
        // count begins.
        std::size_t at;
        // True where the change must go unnoticed, false where the report must name the byte.
        bool agrees;
    } cases[] = {
        {1024 + 512, true},   // free space between the cell pointers and the cells
        {1024 + 990, true},   // the body of the freeblock
        {1024 + 977, false},  // the freeblock's link
        {1024 + 1010, false}, // the first row
        {1024 + 960, false},  // the third row
        {1024 + 3, false},    // the page's cell count
        {1024 + 8, false},    // a cell pointer
        {1020, false},        // page 1's schema row
        {600, true},          // page 1's free space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("byte " + std::to_string(c.at));
        // A fresh copy for each case, so that the file differs from the original in one byte only
        // and changes do not add up.
        auto bytes = original;
        // One bit is flipped in the stored, enciphered byte. The cases rely on the change showing
        // at the same offset after deciphering: for the freeblock's link the report must name byte
        // 2001, not a neighbour.
        bytes[c.at] ^= 0x40;
        zktest::WriteFile(keyed, bytes);
        // The search text below ends in a space, so that a longer number starting with the same
        // digits cannot match.
        const std::string report = CompareVolumeFiles(plain, keyed, {2});
        if (c.agrees)
            EXPECT_EQ(report, "");
        else
            EXPECT_NE(report.find("at byte " + std::to_string(c.at) + " "), std::string::npos)
                << report;
    }
}

// The fuzzer is built with clang and this test with gcc, which take the
// operands of + in different orders: a seed must replay as the script that
// the fuzzer ran, whichever compiler built the generator. Inside expressions,
// which run once per row, large values stay small.
TEST(EngineDiff, AByteStringGivesTheSameScriptWhicheverCompilerBuiltIt)
{
    std::vector<std::uint8_t> bytes(70);
    // Fixed arithmetic in place of a random source. Each byte is bits 13 to 20 of the product,
    // which come out the same for a 32-bit and a 64-bit size_t; the first three bytes are 0, 187
    // and 119.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t((i * 2654435761u) >> 13);
    // The whole text is compared, so any change in how the generator spends its input shows here.
    // Such a change also gives the stored seeds other scripts, which matters more than the text to
    // be updated.
    EXPECT_EQ(ScriptText(GenerateScript(bytes.data(), bytes.size())),
              "PRAGMA page_size=512;\n"
              "CREATE TABLE t0(c0 BLOB, c1 BLOB, c2 NUMERIC CHECK((-4 BETWEEN c2 AND '0012') OR "
              "c2 IS NULL));\n"
              "CREATE VIEW v1 AS WITH RECURSIVE r(i, s) AS (SELECT 1, 100.0 UNION ALL SELECT i + "
              "1, s || i FROM r WHERE i < 3) SELECT max(s) OVER (ORDER BY i) FROM r;\n"
              "PRAGMA incremental_vacuum(3);\n"
              "INSERT INTO t0 VALUES(('it''s' * NOT EXISTS (SELECT 1 FROM t0 WHERE c0)), 0.5, "
              "NULL), (13, '', NOT EXISTS (SELECT 1 FROM t0 WHERE CASE WHEN "
              "substr(hex(zeroblob(200)), 1, 200) THEN c0 ELSE c0 END));\n");
}

// Covers both ends of the input: a long one that must give the same script twice, and none at all.
TEST(EngineDiff, GeneratedScriptsReplayAlikeAndEndWithTheirInput)
{
    std::vector<std::uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t((i * 2654435761u) >> 13);
    // Two calls in one process on the same bytes: state kept from the first call would make the
    // second script differ.
    const Script first = GenerateScript(bytes.data(), bytes.size());
    const Script again = GenerateScript(bytes.data(), bytes.size());
    EXPECT_EQ(ScriptText(first), ScriptText(again));
    // Two scripts cut short in the same way would still be equal, so the length is checked as
    // well.
    EXPECT_GT(first.statements.size(), 10u);
    // With a length of 0 the generator must not read through the pointer, and it still returns one
    // statement rather than an empty script.
    const Script none = GenerateScript(nullptr, 0);
    EXPECT_EQ(none.statements.size(), 1u);
}
