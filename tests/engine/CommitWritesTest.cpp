// What a commit writes into a volume: the change counter that tells other
// connections their cached pages are stale, free-list leaves, the page size.
#include "EngineFixture.h"

#include "page_codec.h"

#include <algorithm>
#include <array>

using namespace enginetest;

namespace {

std::vector<uint8_t> Keystream(const std::string& key)
{
    std::vector<uint8_t> ks(ZKDB_CIPHER_MAX_PAGE);
    zkdbCipherKeystream(key.data(), key.size(), ks.data(), ks.size());
    return ks;
}

uint32_t Be32(const std::vector<uint8_t>& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) |
           uint32_t(b[at + 3]);
}

// The file's bytes, deciphered with key's keystream when there is one.
std::vector<uint8_t> Plain(const std::string& path, const std::string* key, size_t pageSize)
{
    auto bytes = ReadFile(path);
    if (key) {
        const auto ks = Keystream(*key);
        for (size_t at = 0; at < bytes.size(); ++at)
            bytes[at] ^= ks[at % pageSize];
    }
    return bytes;
}

} // namespace

// The counter was once counted on from its enciphered bytes: for keys whose
// keystream has an odd last counter byte it then came back every two commits,
// and a reader that stayed open kept the pages of two commits before.
TEST(ChangeCounter, EveryCommitChangesItAndAnOpenReaderSeesEachOne)
{
    const std::array<std::string, 6> keys = {
        "ABCDEFGHIJKLMNOP", "key-1", "key-2", "key-3", "key-4", "key-5"};
    bool oddByte = false;
    for (const std::string& key : keys)
        oddByte = oddByte || (Keystream(key)[27] & 1);
    ASSERT_TRUE(oddByte) << "no key of the kind that repeated the counter";

    std::vector<const std::string*> cases{nullptr};
    for (const std::string& key : keys)
        cases.push_back(&key);
    for (const std::string* key : cases) {
        SCOPED_TRACE(key ? *key : "no key");
        TempFolder dir;
        const std::string vol = dir.File("v.zkv4");
        {
            Db make(vol, key);
            ASSERT_EQ(make.exec("CREATE TABLE t(v INTEGER); INSERT INTO t VALUES(0)"), SQLITE_OK)
                << make.message;
        }
        Db writer(vol, key);
        Db reader(vol, key);
        ASSERT_EQ(reader.one("SELECT v FROM t"), "0");
        uint32_t counter = Be32(Plain(vol, key, 1024), 24);
        for (int round = 1; round <= 4; ++round) {
            SCOPED_TRACE(round);
            for (int commit = 0; commit < 2; ++commit) {
                ASSERT_EQ(writer.exec("UPDATE t SET v=v+1"), SQLITE_OK) << writer.message;
                const auto page1 = Plain(vol, key, 1024);
                EXPECT_EQ(Be32(page1, 24), counter + 1) << "the counter counts each commit";
                EXPECT_EQ(Be32(page1, 92), counter + 1) << "its copy beside the version";
                counter = Be32(page1, 24);
            }
            EXPECT_EQ(reader.one("SELECT v FROM t"), std::to_string(2 * round));
        }
    }
}

TEST(VacuumPageSize, AnEncipheredVolumeRefusesANewPageSizeAndChangesNothing)
{
    const struct
    {
        const std::string* key;
        int newSize;
        bool refused;
    } cases[] = {
        {&kKey, 4096, true},
        {&kKey, 1024, false}, // its own size: nothing to change
        {nullptr, 4096, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key ? "keyed " : "plain ") + std::to_string(c.newSize));
        TempFolder dir;
        const std::string vol = dir.File("v.zkv4");
        makeVolume(vol, 1024, c.key, 300);
        const auto before = ReadFile(vol);
        Db d(vol, c.key);
        const int rc = d.exec("PRAGMA page_size=" + std::to_string(c.newSize) + "; VACUUM");
        if (c.refused) {
            EXPECT_EQ(rc, SQLITE_ERROR);
            EXPECT_EQ(d.message, "cannot change the page size of an enciphered database");
            EXPECT_EQ(ReadFile(vol), before);
            // The size asked for is dropped: a later VACUUM works.
            EXPECT_EQ(d.exec("VACUUM"), SQLITE_OK) << d.message;
            EXPECT_EQ(d.one("PRAGMA page_size"), "1024");
        } else {
            EXPECT_EQ(rc, SQLITE_OK) << d.message;
            EXPECT_EQ(d.one("PRAGMA page_size"), std::to_string(c.newSize));
        }
        EXPECT_EQ(d.one("SELECT count(*) FROM treenode"), "300");
        EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
    }
}

// As the library leaves them with any page codec (see the comparison of
// volume files in the differential test): a page freed as a free-list leaf,
// outside a statement's savepoint, is not written, so one never written
// before stays a hole of plain zeros (never a page of enciphered zeros, which
// would be the keystream itself), and one written before keeps its bytes.
TEST(FreeListLeaves, AreNotWrittenWhenFreed)
{
    const std::string fill = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                             "WHERE i<200) INSERT INTO t SELECT randomblob(900) FROM n;";
    const struct
    {
        const char* name;
        std::string before; // committed first
        std::string sql;
        bool bNeverWritten;
    } cases[] = {
        {"freed in the transaction that made them", "",
         "BEGIN; CREATE TABLE t(v);" + fill + "DELETE FROM t; COMMIT", true},
        {"freed after they were written", "CREATE TABLE t(v);" + fill, "DELETE FROM t", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string vol = dir.File("v.zkv4");
        Db d(vol);
        ASSERT_EQ(d.exec("CREATE TABLE keep(v); INSERT INTO keep VALUES(1);" + c.before), SQLITE_OK)
            << d.message;
        const auto before = ReadFile(vol);
        ASSERT_EQ(d.exec(c.sql), SQLITE_OK) << d.message;
        ASSERT_GT(std::stoi(d.one("PRAGMA freelist_count")), 100);

        const auto raw = ReadFile(vol);
        const auto plain = Plain(vol, &kKey, 1024);
        ASSERT_EQ(std::string(plain.begin(), plain.begin() + 15), "ZKDB Version  1");
        const size_t base = size_t(Be32(plain, 32) - 1) * 1024;
        const uint32_t leaves = Be32(plain, base + 4);
        ASSERT_GT(leaves, 100u);
        for (uint32_t i = 0; i < leaves; ++i) {
            const size_t at = size_t(Be32(plain, base + 8 + 4 * i) - 1) * 1024;
            ASSERT_LE(at + 1024, raw.size());
            const auto page = raw.begin() + long(at);
            if (c.bNeverWritten)
                EXPECT_TRUE(std::all_of(page, page + 1024, [](uint8_t b) { return b == 0; })) << i;
            else
                EXPECT_TRUE(std::equal(page, page + 1024, before.begin() + long(at))) << i;
        }
    }
}
