// The page cipher's bytes: keystream known answers (computed once with
// `openssl enc -rc4` over the SHA-1 of the key) and the stored file layout.
#include "EngineFixture.h"
#include "page_codec.h"

#include "StockSqlite.h"

#include <algorithm>
#include <array>
#include <cstring>

using namespace enginetest;
using zktest::StockQuery;

namespace {

std::string hex(const uint8_t* p, size_t n)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

std::vector<uint8_t> keystream(const std::string& key)
{
    std::vector<uint8_t> ks(ZKDB_CIPHER_MAX_PAGE);
    EXPECT_EQ(zkdbCipherKeystream(key.data(), key.size(), ks.data(), ks.size()), 0);
    return ks;
}

struct KnownAnswer
{
    const char* key;
    size_t offset;
    const char* bytes;
};

const KnownAnswer kAnswers[] = {
    {"ABCDEFGHIJKLMNOP", 0, "b0d5d6c4015dcfdc76f9473777a0a2de"},
    {"ABCDEFGHIJKLMNOP", 1008, "4becab2a247a5da3735140f539f56f22"},
    {"ABCDEFGHIJKLMNOP", 32752, "d82a5bf3fc5a2b593865bc895da5358d"},
    {"0123456789abcdef", 0, "6c1ecedc3dfcc9b9d8de44f20ec27da3"},
    {"0123456789abcdef", 1008, "3b1257188f91a5f63ebc91d80b582399"},
    {"0123456789abcdef", 32752, "40d16bd5586fce80fea11f6e721f19b7"},
};

} // namespace

TEST(Cipher, KeystreamMatchesKnownAnswers)
{
    for (const auto& a : kAnswers) {
        auto ks = keystream(a.key);
        EXPECT_EQ(hex(ks.data() + a.offset, 16), a.bytes) << a.key << " @" << a.offset;
    }
}

TEST(Cipher, RefusesEmptyKey)
{
    std::array<uint8_t, 16> out{};
    EXPECT_NE(zkdbCipherKeystream("", 0, out.data(), out.size()), 0);
    EXPECT_NE(zkdbCipherKeystream(nullptr, 16, out.data(), out.size()), 0);
}

// Every stored page is its plain page XOR the same keystream from byte 0, page 1
// included: deciphering page by page gives a database that a stock engine reads
// once the volume's header string is swapped for its own.
TEST(Cipher, StoredPagesArePlainXorKeystream)
{
    for (int pageSize : {1024, 4096}) {
        TempFolder dir;
        const std::string vol = dir.File("v.zkv4");
        makeVolume(vol, pageSize);
        auto raw = ReadFile(vol);
        ASSERT_EQ(raw.size() % pageSize, 0u);
        ASSERT_EQ(std::search(raw.begin(), raw.end(), kKey.begin(), kKey.end()), raw.end());
        const std::string hdr = "ZKDB Version  1";
        ASSERT_EQ(std::search(raw.begin(), raw.end(), hdr.begin(), hdr.end()), raw.end());

        auto ks = keystream(kKey);
        for (size_t p = 0; p < raw.size(); p += pageSize)
            for (int j = 0; j < pageSize; ++j)
                raw[p + j] ^= ks[j];
        ASSERT_EQ(std::memcmp(raw.data(), "ZKDB Version  1\0", 16), 0);
        EXPECT_EQ(pageSizeOf(raw), uint32_t(pageSize));

        std::memcpy(raw.data(), "SQLite format 3\0", 16);
        const std::string plain = dir.File("plain.db");
        WriteFile(plain, raw);
        EXPECT_EQ(StockQuery(plain, "SELECT (SELECT count(*) FROM treenode) || ' ' || "
                                    "(SELECT group_concat(integrity_check) FROM "
                                    "pragma_integrity_check)"),
                  "200 ok");
    }
}
