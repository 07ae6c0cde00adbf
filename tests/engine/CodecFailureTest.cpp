// When the codec cannot encipher (here: its side buffer cannot be made after a
// page-size change), writes fail and no page reaches the file in the clear.
// A process of its own: the engine's allocator is swapped before it starts.
#include "EngineFixture.h"

#include <algorithm>
#include <atomic>

using namespace enginetest;

namespace {

zkdb_mem_methods gDefault;
std::atomic<int> gFailSize{0};

void* failingMalloc(int n)
{
    if (n == gFailSize.load())
        return nullptr;
    return gDefault.xMalloc(n);
}

void* failingRealloc(void* p, int n)
{
    if (n == gFailSize.load())
        return nullptr;
    return gDefault.xRealloc(p, n);
}

class CodecFailure : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        zkdb_config(SQLITE_CONFIG_GETMALLOC, &gDefault);
        zkdb_mem_methods m = gDefault;
        m.xMalloc = failingMalloc;
        m.xRealloc = failingRealloc;
        ASSERT_EQ(zkdb_config(SQLITE_CONFIG_MALLOC, &m), SQLITE_OK);
        ASSERT_EQ(zkdb_initialize(), SQLITE_OK);
    }
};

bool holdsClearText(const std::vector<uint8_t>& bytes)
{
    for (const std::string& s : {std::string("ZKDB Version"), std::string("CREATE TABLE")})
        if (std::search(bytes.begin(), bytes.end(), s.begin(), s.end()) != bytes.end())
            return true;
    return false;
}

} // namespace

TEST_F(CodecFailure, NoSideBufferMeansNoWrite)
{
    TempFolder dir;
    const std::string vol = dir.File("v.zkv4");
    {
        Db d(vol);
        ASSERT_EQ(d.keyRc, SQLITE_OK);
        // The codec's side buffer is a page and 16 bytes; nothing else of the
        // engine asks for that size.
        gFailSize = 2048 + 16;
        d.exec("PRAGMA page_size=2048");
        const int rc = d.exec("CREATE TABLE secret(a); INSERT INTO secret VALUES('CREATE TABLE')");
        gFailSize = 0;
        EXPECT_NE(rc, SQLITE_OK);
        EXPECT_EQ(d.one("PRAGMA page_size"), "2048");
    }
    EXPECT_FALSE(holdsClearText(ReadFile(vol)));
    EXPECT_FALSE(holdsClearText(ReadFile(vol + "-journal")));
}

TEST_F(CodecFailure, KeyWithoutMemoryInstallsNothingAndSaysSo)
{
    TempFolder dir;
    const std::string vol = dir.File("v.zkv4");
    Db d(vol, nullptr);
    gFailSize = 32768;
    EXPECT_EQ(zkdb_key(d.db, kKey.data(), 16), SQLITE_NOMEM);
    gFailSize = 0;
}
