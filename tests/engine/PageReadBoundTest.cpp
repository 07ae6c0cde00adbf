// A statement walks only so many overflow pages: rows that share one overflow
// chain would otherwise make it walk the chain once per row, with no value
// handed over for any budget above the engine to see.
#include "EngineFixture.h"

#include "VolumeCrafting.h"
#include "page_reads.h"

using namespace enginetest;

namespace {

constexpr int kRows = 60;
// 2.5 MB: 5,000 pages of 512 bytes, more than the page cache keeps.
constexpr int kChainBytes = 2'500'000;

// Rows 1 .. kRows whose cells all hold row 1's record: a blob on a chain
// of kChainBytes, then the integer 7.
void WriteSharedChain(const std::string& path, const std::string* key)
{
    const std::string plain = key ? path + ".plain" : path;
    {
        Db d(plain, nullptr);
        ASSERT_EQ(d.exec("PRAGMA page_size=512; CREATE TABLE t(id INTEGER PRIMARY KEY, big, after);"
                         "INSERT INTO t VALUES(1, zeroblob(" +
                         std::to_string(kChainBytes) +
                         "), 7);"
                         "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i+1 FROM n WHERE i<" +
                         std::to_string(kRows) + ") INSERT INTO t SELECT i, zeroblob(" +
                         std::to_string(zktest::UnspilledValueBytes(512, 8)) + "), 7 FROM n"),
                  SQLITE_OK)
            << d.message;
    }
    zktest::ShareOneOverflowChain(plain, "t", 1);
    if (key) {
        zktest::EncipherVolume(plain, path, key->c_str());
        fs::remove(plain);
    }
}

} // namespace

TEST(PageReadBound, AStatementWalkingASharedChainPerRowIsStoppedAndTheNextOneRuns)
{
    const struct
    {
        const std::string* key;
        int cachePages; // 0: the default, smaller than the chain
    } cases[] = {{nullptr, 0}, {&kKey, 0}, {&kKey, 20000}};
    for (const auto& c : cases) {
        const std::string* key = c.key;
        SCOPED_TRACE(std::string(key ? "enciphered" : "plain") + ", cache " +
                     std::to_string(c.cachePages));
        TempFolder dir;
        const std::string vol = dir.File("v.zkv4");
        WriteSharedChain(vol, key);
        const auto before = ReadFile(vol);
        const uint64_t pages = before.size() / 512;
        ASSERT_GT(kRows * pages, zkdbPageReadBound(pages)) << "the walk must pass the bound";

        Db d(vol, key, SQLITE_OPEN_READONLY);
        // A chain the cache keeps whole costs no reads from the file, but
        // its walk is the same work.
        if (c.cachePages) {
            ASSERT_EQ(d.exec("PRAGMA cache_size=" + std::to_string(c.cachePages)), SQLITE_OK);
        }
        int rc = SQLITE_OK;
        d.column("SELECT sum(after) FROM t", &rc);
        EXPECT_EQ(rc, SQLITE_INTERRUPT);
        EXPECT_EQ(zkdb_extended_errcode(d.db), ZKDB_INTERRUPT_READS);
        EXPECT_EQ(d.message, ZKDB_READS_MESSAGE);

        // Each statement counts afresh: one walk of the chain is sound.
        EXPECT_EQ(d.one("SELECT after FROM t WHERE id=5"), "7") << d.message;
        EXPECT_EQ(d.one("SELECT count(*) FROM t"), std::to_string(kRows)) << d.message;
        EXPECT_EQ(ReadFile(vol), before);
    }
}

// Statements of their own, each walking the chain once, count as one while a
// job holds the count: the reads of a job stop where one statement would.
TEST(PageReadBound, AJobOfStatementsCountsAsOne)
{
    TempFolder dir;
    const std::string vol = dir.File("v.zkv4");
    WriteSharedChain(vol, &kKey);
    Db d(vol, &kKey, SQLITE_OPEN_READONLY);
    const auto readAll = [&d] {
        int done = 0;
        for (int id = 1; id <= kRows; ++id) {
            if (d.one("SELECT after FROM t WHERE id=" + std::to_string(id)) != "7")
                break;
            ++done;
        }
        return done;
    };
    EXPECT_EQ(readAll(), kRows) << d.message;
    zkdbOverflowPagesHold(d.db, 1);
    EXPECT_LT(readAll(), kRows);
    EXPECT_EQ(d.message, ZKDB_READS_MESSAGE);
    zkdbOverflowPagesHold(d.db, -1);
    EXPECT_EQ(readAll(), kRows) << d.message;
}
