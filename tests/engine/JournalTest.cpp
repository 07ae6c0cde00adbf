// The rollback journal of a keyed volume and the rollback of a hot journal left
// by a process that died in the middle of a write transaction.
#include "EngineFixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

using namespace enginetest;

namespace {

uint32_t be32(const std::vector<uint8_t>& b, size_t off)
{
    return (uint32_t(b[off]) << 24) | (uint32_t(b[off + 1]) << 16) | (uint32_t(b[off + 2]) << 8) |
           uint32_t(b[off + 3]);
}

const uint8_t kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};

// Leaves a hot journal: a child spills dirty pages into the volume in the
// middle of a transaction and dies without committing.
void dieMidTransaction(const std::string& vol)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        zkdb* db = nullptr;
        zkdb_open(vol.c_str(), &db);
        zkdb_key(db, kKey.data(), 16);
        zkdb_exec(db,
                  "PRAGMA cache_size=5; BEGIN;"
                  "UPDATE treenode SET NodeName = NodeName || 'changed-changed-changed';",
                  nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
}

} // namespace

TEST(Journal, HotJournalLayoutAndRollback)
{
    TempFolder dir;
    const std::string vol = dir.File("v.zkv4");
    const std::string journal = vol + "-journal";
    makeVolume(vol, 0, &kKey, 300);
    const auto before = ReadFile(vol);
    const uint32_t pageSize = 1024;

    dieMidTransaction(vol);
    const auto during = ReadFile(vol);
    ASSERT_NE(during, before) << "the dying transaction should have spilled pages";
    const auto j = ReadFile(journal);
    ASSERT_GE(j.size(), 28u);

    // Segments: header in the clear, then records of page number, enciphered
    // image and checksum over that stored image.
    size_t off = 0;
    int records = 0;
    uint32_t sector = 0;
    while (off + 28 <= j.size() && std::memcmp(&j[off], kMagic, 8) == 0) {
        uint32_t nRec = be32(j, off + 8);
        const uint32_t cksumInit = be32(j, off + 12);
        const uint32_t dbPages = be32(j, off + 16);
        sector = be32(j, off + 20);
        ASSERT_EQ(be32(j, off + 24), pageSize);
        ASSERT_EQ(dbPages, before.size() / pageSize);
        ASSERT_TRUE(sector >= 512 && (sector & (sector - 1)) == 0);
        off += sector;
        const size_t recSize = 4 + pageSize + 4;
        if (nRec == 0xFFFFFFFF)
            nRec = uint32_t((j.size() - off) / recSize);
        for (uint32_t r = 0; r < nRec && off + recSize <= j.size(); ++r, off += recSize) {
            const uint32_t pgno = be32(j, off);
            ASSERT_GE(pgno, 1u);
            ASSERT_LE(pgno, dbPages);
            const uint8_t* image = &j[off + 4];
            EXPECT_EQ(std::memcmp(image, &before[(pgno - 1) * pageSize], pageSize), 0)
                << "page " << pgno << " is not the stored image from before";
            uint32_t sum = cksumInit;
            for (int i = int(pageSize) - 200; i > 0; i -= 200)
                sum += image[i];
            EXPECT_EQ(be32(j, off + 4 + pageSize), sum) << "page " << pgno;
            ++records;
        }
        off = (off + sector - 1) / sector * sector;
    }
    EXPECT_GT(records, 0);

    {
        Db d(vol);
        EXPECT_EQ(d.one("SELECT count(*) FROM treenode WHERE NodeName LIKE '%changed'"), "0");
        EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
    }
    EXPECT_EQ(ReadFile(vol), before);
    EXPECT_FALSE(fs::exists(journal));
}
