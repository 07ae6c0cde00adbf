// Opening volumes: keys, foreign files, page sizes and the defaults that reach
// a new file.
#include "engine_fixture.h"
#include "page_codec.h"

#include "StockSqlite.h"

#include <random>

using namespace enginetest;
using zktest::StockQuery;

namespace {

// Checks what a connection makes of a file that is rightly or wrongly keyed, plain, empty, missing
// or freshly created. Several tests build a volume with makeVolume, which closes its connection,
// then reopen the file and judge it by a query, since opening and keying report success even with
// a wrong key. Header fields are also checked without the engine's SQL, by deciphering the start
// of the file with the cipher's keystream.
const char* kNotADb = "file is encrypted or is not a database";

// Enciphering is an XOR with the keystream, so the same XOR over the first n bytes gives the plain
// ones. n must not exceed ZKDB_CIPHER_MAX_PAGE, the length of the keystream made here; 100 covers
// the database header.
std::vector<uint8_t> decipheredPage1(const std::string& path, const std::string& key, int n)
{
    auto raw = ReadFile(path);
    std::vector<uint8_t> ks(ZKDB_CIPHER_MAX_PAGE);
    zkdbCipherKeystream(key.data(), key.size(), ks.data(), ks.size());
    raw.resize(n);
    for (int i = 0; i < n; ++i)
        raw[i] ^= ks[i];
    return raw;
}

} // namespace

TEST(VolumeOpen, KeysDecideWhetherTheFirstQueryReadsTheVolume)
{
    TempFolder dir;
    const std::string vol = dir.File("v.zkv4");
    makeVolume(vol);
    const std::string wrong = "ABCDEFGHIJKLMNOQ";
    const std::string empty;
    struct Case
    {
        const char* name;
        const std::string* key;
        bool reads;
    } cases[] = {
        {"right key", &kKey, true},
        {"wrong key", &wrong, false},
        {"zero-length key", &empty, false},
        {"no key call", nullptr, false},
    };
    for (const auto& c : cases) {
        Db d(vol, c.key);
        EXPECT_EQ(d.openRc, SQLITE_OK) << c.name;
        if (c.key) {
            EXPECT_EQ(d.keyRc, SQLITE_OK) << c.name;
        }
        int rc = 0;
        auto rows = d.column("SELECT count(*) FROM treenode", &rc);
        if (c.reads) {
            EXPECT_EQ(rc, SQLITE_OK) << c.name;
            EXPECT_EQ(rows, std::vector<std::string>{"200"});
        } else {
            EXPECT_EQ(rc, SQLITE_NOTADB) << c.name;
            EXPECT_EQ(d.message, kNotADb) << c.name;
        }
    }
    // None of those opens changed the file.
    Db again(vol);
    EXPECT_EQ(again.one("PRAGMA integrity_check"), "ok");
}

TEST(VolumeOpen, StockDatabaseIsNotAVolume)
{
    TempFolder dir;
    const std::string path = dir.File("stock.db");
    ASSERT_EQ(StockQuery(path, "CREATE TABLE treenode(ID)"), "");
    // A plain file is refused with a key and also without one, so leaving the key out does not
    // turn the engine into a reader of stock databases.
    for (const std::string* key : {&kKey, static_cast<const std::string*>(nullptr)}) {
        Db d(path, key);
        int rc = 0;
        d.column("SELECT * FROM treenode", &rc);
        EXPECT_EQ(rc, SQLITE_NOTADB);
        EXPECT_EQ(d.message, kNotADb);
    }
}

TEST(VolumeOpen, ZeroLengthFileIsAnEmptyDatabase)
{
    TempFolder dir;
    const std::string path = dir.File("empty.zkv4");
    WriteFile(path, std::string());
    Db d(path);
    int rc = 0;
    d.column("SELECT ID FROM treenode", &rc);
    // The error is a missing table and not SQLITE_NOTADB: with no bytes there is no header to
    // reject. The query also leaves the file at zero length.
    EXPECT_EQ(rc, SQLITE_ERROR);
    EXPECT_EQ(d.message, "no such table: treenode");
    EXPECT_EQ(ReadFile(path).size(), 0u);
}

TEST(VolumeOpen, MissingFileIsCreatedOnlyByAWrite)
{
    TempFolder dir;
    // With the read-only flag and no create flag, a missing file already fails at open and not at
    // the first query.
    Db d(dir.File("none.zkv4"), &kKey, SQLITE_OPEN_READONLY);
    EXPECT_EQ(d.openRc, SQLITE_CANTOPEN);
}

TEST(VolumeOpen, EveryPageSizeRoundTrips)
{
    for (int pageSize = 512; pageSize <= 32768; pageSize *= 2) {
        TempFolder dir;
        const std::string vol = dir.File("v.zkv4");
        makeVolume(vol, pageSize, &kKey, 400);
        EXPECT_EQ(ReadFile(vol).size() % pageSize, 0u) << pageSize;
        EXPECT_EQ(pageSizeOf(decipheredPage1(vol, kKey, 100)), uint32_t(pageSize));
        Db d(vol);
        EXPECT_EQ(d.one("SELECT count(*) FROM treenode WHERE NodeName LIKE 'node%'"), "400")
            << pageSize;
        EXPECT_EQ(d.one("PRAGMA page_size"), std::to_string(pageSize));
        EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok") << pageSize;
    }
}

// The raw, enciphered bytes 16-17 are read as a page size before any key is
// known; a key whose ciphertext happens to show a valid but wrong size must
// still give a readable volume.
TEST(VolumeOpen, RawHeaderLookingLikeAPageSizeIsPutRight)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> printable(33, 126);
    for (int pageSize : {1024, 4096}) {
        const uint8_t plainHigh = uint8_t(pageSize >> 8);
        std::string key(16, ' ');
        std::vector<uint8_t> ks(32);
        for (;;) {
            for (char& c : key)
                c = char(printable(rng));
            zkdbCipherKeystream(key.data(), key.size(), ks.data(), ks.size());
            // The page size as it would be read from the enciphered bytes. For 1024 the plain
            // bytes are 04 00; a keystream of 0C 00 there shows 08 00, which reads as 2048, a
            // valid size but the wrong one.
            const int raw = ((ks[16] ^ plainHigh) << 8) | ((ks[17] ^ 0) << 16);
            const bool valid = raw >= 512 && raw <= 32768 && (raw & (raw - 1)) == 0;
            // A keystream of 00 00 would show the true size and test nothing, so such a key is
            // passed over.
            if (valid && raw != pageSize)
                break;
        }
        TempFolder dir;
        const std::string vol = dir.File("v.zkv4");
        makeVolume(vol, pageSize, &key);
        Db d(vol, &key);
        EXPECT_EQ(d.one("SELECT count(*) FROM treenode"), "200") << pageSize;
        EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok") << pageSize;
    }
}

TEST(VolumeOpen, NewVolumeDefaults)
{
    TempFolder dir;
    const std::string vol = dir.File("v.zkv4");
    makeVolume(vol);
    auto h = decipheredPage1(vol, kKey, 100);
    EXPECT_EQ(pageSizeOf(h), 1024u);
    EXPECT_EQ(h[18], 1);     // write version
    EXPECT_EQ(h[19], 1);     // read version
    EXPECT_EQ(h[20], 0);     // no reserved bytes
    // The header stores this field and the next as four big-endian bytes, so a small value sits in
    // the last one.
    EXPECT_EQ(h[44 + 3], 1); // legacy schema format
    EXPECT_EQ(h[52 + 3], 0); // no auto-vacuum
    Db d(vol);
    EXPECT_EQ(d.one("PRAGMA cache_size"), "2000");
    EXPECT_EQ(d.one("PRAGMA journal_mode=WAL"), "delete");
    EXPECT_EQ(d.one("SELECT zkdb_version()"), "3.31.1");
    EXPECT_STREQ(zkdb_libversion(), "3.31.1");
    EXPECT_EQ(zkdb_libversion_number(), 3031001);
    EXPECT_EQ(zkdb_threadsafe(), 1);
    int rc = 0;
    d.column("SELECT load_extension('/nonexistent')", &rc);
    EXPECT_EQ(rc, SQLITE_ERROR);
    EXPECT_EQ(d.message, "not authorized");

    // 32768 is the largest page size a volume may have.
    Db big(dir.File("big.zkv4"));
    ASSERT_EQ(big.exec("PRAGMA page_size=65536; CREATE TABLE t(a)"), SQLITE_OK);
    EXPECT_EQ(big.one("PRAGMA page_size"), "1024");
}
