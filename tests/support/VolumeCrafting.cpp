/*
 * Makes small volumes whose rows share one large stored value, by editing b-tree pages directly.
 * The writers at the end build SQL for a donor row with rowid 1 and for filler rows, and
 * WriteShared has the fixture run it on a plain file. ShareOneOverflowChain then finds the table's
 * leaves, copies the donor's cell and rewrites each leaf with it. Enciphering comes last, because
 * the page editing needs readable bytes. Positions are offsets into the whole file unless they are
 * stored in a page, where they count from the page's start.
 */
#include "VolumeCrafting.h"

#include "DataProvider/volume/VolumeFormat.h"
#include "FileBytes.h"
#include "VolumeFixture.h"

#include <zkdb.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace zktest {

namespace {

constexpr std::uint8_t InteriorTablePage = 0x05;
constexpr std::uint8_t LeafTablePage = 0x0d;
constexpr std::size_t FileHeaderBytes = 100;

[[noreturn]] void Fail(const std::string& why)
{
    throw std::runtime_error("ShareOneOverflowChain: " + why);
}

struct Varint
{
    std::uint64_t value = 0;
    std::size_t size = 0;
};

// Seven bits per byte, highest first, with the top bit set while more follow: 0x81 0x00 gives 1 *
// 128 + 0 = 128 in two bytes. A ninth byte counts with all its eight bits, which makes 8 * 7 + 8 =
// 64.
Varint ReadVarint(const Bytes& bytes, std::size_t at)
{
    Varint v;
    for (; v.size < 9; ++v.size) {
        if (at + v.size >= bytes.size())
            Fail("a varint runs past the file");
        const std::uint8_t b = bytes[at + v.size];
        if (v.size == 8) {
            v.value = (v.value << 8) | b;
            ++v.size;
            return v;
        }
        v.value = (v.value << 7) | (b & 0x7f);
        if ((b & 0x80) == 0) {
            ++v.size;
            return v;
        }
    }
    return v;
}

// Big-endian, as the file format stores its numbers. The checked access throws std::out_of_range
// past the end of the file.
std::uint32_t Read16(const Bytes& bytes, std::size_t at)
{
    return (std::uint32_t{bytes.at(at)} << 8) | bytes.at(at + 1);
}

std::uint32_t Read32(const Bytes& bytes, std::size_t at)
{
    return (Read16(bytes, at) << 16) | Read16(bytes, at + 2);
}

void Write16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes.at(at) = static_cast<std::uint8_t>(value >> 8);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value);
}

struct Geometry
{
    std::size_t pageSize = 0;
    std::size_t usable = 0;

    // Bytes of a payload of p bytes kept in its cell.
    std::size_t Local(std::uint64_t p) const
    {
        // With 512 usable bytes, maxLocal is 477 and minLocal 39. A payload of 600 gives k = 39 +
        // 561 % 508 = 92, which is kept, and the other 508 bytes fill one overflow page exactly. A
        // payload of 1000 gives k = 492, too much, so only 39 stay in the cell.
        const std::uint64_t maxLocal = usable - 35;
        if (p <= maxLocal)
            return static_cast<std::size_t>(p);
        const std::uint64_t minLocal = (usable - 12) * 32 / 255 - 23;
        const std::uint64_t k = minLocal + (p - minLocal) % (usable - 4);
        return static_cast<std::size_t>(k <= maxLocal ? k : minLocal);
    }
    // Pages are numbered from 1, so page 0 must be ruled out before this is called.
    std::size_t PageStart(std::uint32_t page) const { return (page - 1) * pageSize; }
    std::size_t HeaderStart(std::uint32_t page) const
    {
        // Only page 1 has its b-tree header behind the file header; its cell pointers still count
        // from the start of the page.
        return PageStart(page) + (page == 1 ? FileHeaderBytes : 0);
    }
};

// Where the parts of one leaf cell lie: payload size, rowid, then the local bytes. When the
// payload overflows, the four-byte number of the first overflow page follows the local bytes.
struct Cell
{
    Varint payload;
    std::size_t rowidAt = 0; // offset in the file of its rowid varint
    std::size_t rowidSize = 0;
    std::size_t localAt = 0;
    std::size_t local = 0;
    bool bOverflows = false;
    std::int64_t rowid = 0;
};

Cell ReadCell(const Bytes& bytes, const Geometry& g, std::size_t at)
{
    Cell c;
    c.payload = ReadVarint(bytes, at);
    c.rowidAt = at + c.payload.size;
    const Varint rowid = ReadVarint(bytes, c.rowidAt);
    c.rowidSize = rowid.size;
    c.rowid = static_cast<std::int64_t>(rowid.value);
    c.localAt = c.rowidAt + c.rowidSize;
    c.local = g.Local(c.payload.value);
    c.bOverflows = c.local < c.payload.value;
    return c;
}

// Walks the tree from left to right and appends its leaf pages. The depth limit also ends a walk
// through pages that point back at each other.
void CollectLeaves(const Bytes& bytes, const Geometry& g, std::uint32_t page,
                   std::vector<std::uint32_t>& leaves, int depth)
{
    if (depth > 20 || page == 0 || g.PageStart(page) + g.pageSize > bytes.size())
        Fail("the table's b-tree is not as the engine writes it");
    const std::size_t header = g.HeaderStart(page);
    const std::uint8_t type = bytes[header];
    if (type == LeafTablePage) {
        leaves.push_back(page);
        return;
    }
    if (type != InteriorTablePage)
        Fail("not a table b-tree page: " + std::to_string(page));
    const std::uint32_t cells = Read16(bytes, header + 3);
    for (std::uint32_t i = 0; i < cells; ++i) {
        // An interior header is 12 bytes long, so the pointers start there; a leaf's start at 8.
        // Each interior cell begins with the number of its child page.
        const std::size_t cell = g.PageStart(page) + Read16(bytes, header + 12 + 2 * i);
        CollectLeaves(bytes, g, Read32(bytes, cell), leaves, depth + 1);
    }
    // The rightmost child has no cell; its number stands in the header.
    CollectLeaves(bytes, g, Read32(bytes, header + 8), leaves, depth + 1);
}

std::uint32_t RootPage(const std::filesystem::path& file, const std::string& table)
{
    Connection db(file, nullptr, false);
    zkdb_stmt* stmt = nullptr;
    zkdb_prepare_v2(db.Handle(), "select rootpage from zkdb_master where type='table' and name=?",
                    -1, &stmt, nullptr);
    zkdb_bind_text(stmt, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    const bool bFound = zkdb_step(stmt) == SQLITE_ROW;
    const auto root = bFound ? zkdb_column_int(stmt, 0) : 0;
    // Finalized before Fail can throw, so the statement is released and the connection can close.
    zkdb_finalize(stmt);
    if (root <= 0)
        Fail("no table " + table);
    return static_cast<std::uint32_t>(root);
}

} // namespace

void ShareOneOverflowChain(const std::filesystem::path& file, const std::string& table,
                           std::int64_t donorRowid)
{
    // The connection is closed again when this returns, before the file is read and later
    // overwritten as raw bytes.
    const std::uint32_t root = RootPage(file, table);
    Bytes bytes = ReadFile(file);
    if (bytes.size() < FileHeaderBytes)
        Fail("too short");
    Geometry g;
    // 65536 does not fit in two bytes, so the format stores it as 1.
    g.pageSize = Read16(bytes, 16) == 1 ? 65536 : Read16(bytes, 16);
    // Byte 20 is the number of bytes reserved at the end of each page, which cells must not use.
    g.usable = g.pageSize - bytes[20];
    std::vector<std::uint32_t> leaves;
    CollectLeaves(bytes, g, root, leaves, 0);

    // The donor's payload size; its local bytes and first overflow page.
    Bytes donorSize;
    Bytes donorBody;
    // Returns a copy, so the donor's bytes survive the rewriting of the page they came from.
    const auto slice = [&bytes](std::size_t from, std::size_t to) {
        return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(to));
    };
    for (const std::uint32_t page : leaves) {
        const std::size_t header = g.HeaderStart(page);
        for (std::uint32_t i = 0; i < Read16(bytes, header + 3); ++i) {
            const Cell c =
                ReadCell(bytes, g, g.PageStart(page) + Read16(bytes, header + 8 + 2 * i));
            if (c.rowid != donorRowid)
                continue;
            if (!c.bOverflows)
                Fail("the donor's value does not spill into overflow pages");
            donorSize = slice(c.rowidAt - c.payload.size, c.rowidAt);
            // The four extra bytes are the number of the first overflow page. Copying them is what
            // makes each rewritten cell lead to the same chain.
            donorBody = slice(c.localAt, c.localAt + c.local + 4);
        }
    }
    // A size varint takes at least one byte, so empty means that the donor was not met.
    if (donorSize.empty())
        Fail("no row " + std::to_string(donorRowid));

    // Every leaf rebuilt: the donor's record under each cell's own rowid.
    for (const std::uint32_t page : leaves) {
        const std::size_t start = g.PageStart(page);
        const std::size_t header = g.HeaderStart(page);
        const std::uint32_t count = Read16(bytes, header + 3);
        // The new cells are built in full before the page is written, since the writing runs over
        // the old cells whose rowids are still needed.
        std::vector<Bytes> cells;
        for (std::uint32_t i = 0; i < count; ++i) {
            const Cell c = ReadCell(bytes, g, start + Read16(bytes, header + 8 + 2 * i));
            Bytes cell = donorSize;
            const Bytes rowid = slice(c.rowidAt, c.rowidAt + c.rowidSize);
            cell.insert(cell.end(), rowid.begin(), rowid.end());
            cell.insert(cell.end(), donorBody.begin(), donorBody.end());
            cells.push_back(std::move(cell));
        }
        // Cells are packed from the end of the usable area downwards, while pointer i still
        // belongs to row i. The rowids thus keep their ascending order, which lookups in the tree
        // rely on.
        std::size_t end = start + g.usable;
        const std::size_t pointers = header + 8;
        for (std::uint32_t i = 0; i < count; ++i) {
            const Bytes& cell = cells[i];
            // Checked before each cell is placed: the content must not grow down into the pointer
            // array, which takes two bytes per cell.
            if (end < pointers + 2 * count + cell.size())
                Fail("the cells of page " + std::to_string(page) +
                     " do not fit once rewritten; give the rows longer values");
            end -= cell.size();
            std::copy(cell.begin(), cell.end(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
            Write16(bytes, pointers + 2 * i, static_cast<std::uint32_t>(end - start));
        }
        // Clears what is left of the old cells between the pointers and the new content.
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(pointers + 2 * count),
                  bytes.begin() + static_cast<std::ptrdiff_t>(end), std::uint8_t{0});
        Write16(bytes, header + 1, 0); // no free blocks
        // The header's start of the cell content, counted from the page's start, must agree with
        // the lowest cell written.
        Write16(bytes, header + 5, static_cast<std::uint32_t>(end - start));
        bytes[header + 7] = 0; // no fragments
    }
    WriteFile(file, bytes);
}

std::size_t UnspilledValueBytes(std::size_t pageSize, std::size_t others)
{
    // A cell holds up to usable - 35 payload bytes; a leaf also keeps its
    // header, one pointer and the cell's two varints.
    return pageSize - 35 - others;
}

} // namespace zktest

namespace zktest {

namespace {

// With fillers of 453 bytes, two filler rows cannot share a leaf of this size, which leaves each
// rewritten cell the room it needs.
constexpr std::size_t CraftPageSize = 512;
// Room for a record's header and its small columns.
constexpr std::size_t RecordOverhead = 24;

// firstRow must insert the donor as rowid 1 with a value long enough to spill. With a key, the
// work is done on a ".plain" file beside the target, which is removed afterwards.
void WriteShared(const std::filesystem::path& file, const std::string& table,
                 const std::string& firstRow, const std::string& fillerInsert, const char* key)
{
    const std::filesystem::path plain =
        key ? std::filesystem::path(file.string() + ".plain") : file;
    MakeVolume(plain, nullptr,
               "PRAGMA page_size=" + std::to_string(CraftPageSize) + ";" + LooseVolumeTablesSql +
                   firstRow + fillerInsert);
    ShareOneOverflowChain(plain, table, 1);
    if (key) {
        EncipherVolume(plain, file, key);
        std::filesystem::remove(plain);
    }
}

} // namespace

void WriteSharedPicturesVolume(const std::filesystem::path& file, int count,
                               std::size_t pictureBytes, const char* key)
{
    const std::string filler = std::to_string(UnspilledValueBytes(CraftPageSize, RecordOverhead));
    WriteShared(file, NodeImageTable,
                std::string("INSERT INTO ") + NodeImageTable + " VALUES(1, zeroblob(" +
                    std::to_string(pictureBytes) + "));",
                std::string("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE "
                            "i < ") +
                    std::to_string(count) + ") INSERT INTO " + NodeImageTable +
                    " SELECT i, zeroblob(" + filler + ") FROM n;",
                key);
}

void WriteSharedNamesVolume(const std::filesystem::path& file, int count, std::size_t nameBytes,
                            const char* key)
{
    const std::string filler = std::to_string(UnspilledValueBytes(CraftPageSize, RecordOverhead));
    WriteShared(file, TreeNodeTable,
                std::string("INSERT INTO ") + TreeNodeTable +
                    " VALUES(1, 0, 2, 1, printf('%.*c', " + std::to_string(nameBytes) +
                    ", 'n'), 0, 1);",
                std::string("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE "
                            "i < ") +
                    std::to_string(count) + ") INSERT INTO " + TreeNodeTable +
                    " SELECT i, 0, 2, 1, printf('%.*c', " + filler + ", 'n'), 0, 1 FROM n;",
                key);
}

void WriteSharedDocumentsVolume(const std::filesystem::path& file, int count,
                                const QByteArray& document, const char* key)
{
    const std::string filler = std::to_string(UnspilledValueBytes(CraftPageSize, RecordOverhead));
    // Counts from 1, unlike the other two writers, because the nodes need the full range; the
    // objects skip 1, which the donor already holds.
    const std::string upTo = std::string("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                         "FROM n WHERE i < ") +
                             std::to_string(count) + ") ";
    // Only the object table is rewritten. The nodes keep their own records, so node i still names
    // object i.
    WriteShared(file, ObjectTable,
                std::string("INSERT INTO ") + ObjectTable + " VALUES(1, X'" +
                    document.toHex().toStdString() + "');",
                upTo + "INSERT INTO " + ObjectTable + " SELECT i, zeroblob(" + filler +
                    ") FROM n WHERE i > 1;" + upTo + "INSERT INTO " + TreeNodeTable +
                    " SELECT i, 0, 2, 3, '表' || i, i, 1 FROM n;",
                key);
}

void EncipherVolume(const std::filesystem::path& plain, const std::filesystem::path& file,
                    const char* key)
{
    Connection from(plain, nullptr, false);
    const auto pageSize = Read16(ReadFile(plain), 16);
    Connection to(file, key);
    // Set before the copy so that both files have pages of the same size and the pages match one
    // to one.
    to.Exec("PRAGMA page_size=" + std::to_string(pageSize));
    zkdb_backup* backup = zkdb_backup_init(to.Handle(), "main", from.Handle(), "main");
    if (!backup)
        throw std::runtime_error(std::string("EncipherVolume: ") + zkdb_errmsg(to.Handle()));
    // -1 copies the remaining pages in one step, so a result other than SQLITE_DONE is a failure.
    const int rc = zkdb_backup_step(backup, -1);
    // Releases the backup before the throw below, and before the connections close.
    zkdb_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw std::runtime_error(std::string("EncipherVolume: ") + zkdb_errstr(rc));
}

} // namespace zktest
