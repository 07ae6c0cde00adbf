// The checks on page 1's header, exercised on a volume kept in the clear so
// that single header bytes can be altered.
#include "EngineFixture.h"

#include <cstring>

using namespace enginetest;

namespace {

struct HeaderCase
{
    const char* name;
    int pageSize;
    // Pairs of file offset and new value; an empty list leaves the volume as it was made.
    std::vector<std::pair<size_t, uint8_t>> bytes;
    int expectRc; // outcome of reading the table
};

// A plain volume with some header bytes altered; returns its bytes.
std::vector<uint8_t> alteredVolume(const std::string& vol, int pageSize,
                                   const std::vector<std::pair<size_t, uint8_t>>& changes)
{
    // The null key keeps the file in the clear, so that the offsets in the cases hit real header
    // fields.
    makeVolume(vol, pageSize, nullptr);
    auto bytes = ReadFile(vol);
    EXPECT_EQ(std::memcmp(bytes.data(), "ZKDB Version  1\0", 16), 0);
    // Only the listed bytes change; the pages keep the layout made for the original header.
    for (auto [off, v] : changes)
        bytes[off] = v;
    WriteFile(vol, bytes);
    return bytes;
}

} // namespace

TEST(HeaderCheck, TableOfAlteredHeaders)
{
    // The size at offset 16 is big-endian: 0x03E8 is 1000, and 0x0001 is how the format writes
    // 65536. Byte 20 is the space reserved on each page, so 512 - 13 leaves 499. The payload
    // fractions each miss their fixed values of 64, 32 and 32 by one.
    const HeaderCase cases[] = {
        {"unaltered", 1024, {}, SQLITE_OK},
        {"page size not a power of two", 1024, {{16, 0x03}, {17, 0xE8}}, SQLITE_NOTADB},
        {"page size 256", 1024, {{16, 0x01}, {17, 0x00}}, SQLITE_NOTADB},
        {"page size 65536", 1024, {{16, 0x00}, {17, 0x01}}, SQLITE_NOTADB},
        {"read version 2", 1024, {{19, 2}}, SQLITE_NOTADB},
        {"max payload fraction", 1024, {{21, 65}}, SQLITE_NOTADB},
        {"min payload fraction", 1024, {{22, 33}}, SQLITE_NOTADB},
        {"leaf payload fraction", 1024, {{23, 31}}, SQLITE_NOTADB},
        {"usable size 499", 512, {{20, 13}}, SQLITE_NOTADB},
        {"library header string", 1024, {{0, 'S'}, {1, 'Q'}, {2, 'L'}, {3, 'i'}}, SQLITE_NOTADB},
        {"write version 2 still reads", 1024, {{18, 2}}, SQLITE_OK},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        const std::string vol = dir.File("plain.zkv4");
        alteredVolume(vol, c.pageSize, c.bytes);
        Db d(vol, nullptr);
        int rc = -1;
        // The result is taken from a query because opening alone does not read the header.
        d.column("SELECT count(*) FROM treenode", &rc);
        EXPECT_EQ(rc, c.expectRc) << c.name << ": " << d.message;
        if (c.expectRc == SQLITE_NOTADB) {
            EXPECT_EQ(d.message, "file is encrypted or is not a database") << c.name;
        }
    }
}

// 512 - 12 is exactly 500, the smallest size allowed. The pages were filled for 512 usable bytes,
// so the query may still fail in another way; only NOTADB is ruled out.
TEST(HeaderCheck, UsableSizeOf500IsAccepted)
{
    TempFolder dir;
    const std::string vol = dir.File("plain.zkv4");
    alteredVolume(vol, 512, {{20, 12}});
    Db d(vol, nullptr);
    int rc = -1;
    d.column("SELECT count(*) FROM treenode", &rc);
    EXPECT_NE(rc, SQLITE_NOTADB) << d.message;
}

TEST(HeaderCheck, WriteVersion2OpensReadOnly)
{
    TempFolder dir;
    const std::string vol = dir.File("plain.zkv4");
    const auto bytes = alteredVolume(vol, 1024, {{18, 2}});
    {
        // The inner scope closes the connection before the file is read back and compared.
        Db d(vol, nullptr);
        EXPECT_EQ(d.one("SELECT count(*) FROM treenode"), "200");
        EXPECT_EQ(d.exec("DELETE FROM treenode"), SQLITE_READONLY);
    }
    EXPECT_EQ(ReadFile(vol), bytes);
}
