// The documents of one job are read under a budget in proportion to the
// volume's size: rows that share one overflow chain each read as the whole
// value, so a small file could otherwise make a job read without end.
#include "DataProvider/volume/DocumentReads.h"
#include "DataProvider/connection/ReadBudget.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "VolumeCrafting.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>
#include <page_reads.h>
#include <zkdb.h>

#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t MB = 1024 * 1024;

// Bytes that tell their positions apart.
QByteArray Pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

std::vector<std::int32_t> Ids(int count)
{
    std::vector<std::int32_t> ids(static_cast<std::size_t>(count));
    std::iota(ids.begin(), ids.end(), 1);
    return ids;
}

// A plain volume whose objects 1 .. count all read as `value`.
std::filesystem::path SharedChainVolume(const zktest::TempFolder& dir, const QByteArray& value,
                                        int count)
{
    const auto file = dir / "shared.zkv4";
    zktest::WriteSharedDocumentsVolume(file, count, value);
    return file;
}

// Pages the engine read from the file since the last call.
int PagesRead(const TDataBase& db)
{
    int now = 0, high = 0;
    zkdb_db_status(db.DB().Handle(), SQLITE_DBSTATUS_CACHE_MISS, &now, &high, 1);
    return now;
}

TEST(ReadBudgetTest, ChargesUpToTheLimitAndRefusesPastIt)
{
    TReadBudget budget(100, "documents");
    budget.Charge(60);
    budget.Charge(40);
    try {
        budget.Charge(1);
        FAIL() << "the 101st byte was allowed";
    } catch (const EReadBudgetExceeded& e) {
        EXPECT_NE(e.Describe().find("documents to read add up to 101 bytes"), std::string::npos)
            << e.Describe();
    }
    EXPECT_EQ(budget.Used(), 100u) << "a refused charge counts nothing";
    EXPECT_THROW(budget.Charge(~std::uint64_t{0}), EReadBudgetExceeded);
}

TEST(DocumentReadsTest, RowsSharingAChainReadAsTheWholeValueWithinTheBudget)
{
    const zktest::TempFolder dir;
    const QByteArray value = Pattern(20000);
    const auto file = SharedChainVolume(dir, value, 3);
    const TDataBase db(file.string(), nullptr);
    TDocumentReads reads(db);
    reads.CheckFits(Ids(3));
    for (const std::int32_t id : Ids(3)) {
        SCOPED_TRACE(id);
        EXPECT_EQ(db.ObjectDataSize(id), 20000u);
        const auto bytes = reads.Read(id);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())),
            value);
    }
    EXPECT_EQ(reads.Budget().Used(), 3 * 20000u);
}

TEST(DocumentReadsTest, ManyRowsOnOneChainAreRefusedFromTheirRowsAlone)
{
    // 100 tables of 1,000,000 bytes each in a file of under 3 MB: 100 MB to
    // read against a budget of about 75 MB.
    const zktest::TempFolder dir;
    const auto file = SharedChainVolume(dir, Pattern(1000000), 100);
    ASSERT_LT(std::filesystem::file_size(file), 2 * MB);
    const auto before = zktest::ReadFile(file);

    const TDataBase db(file.string(), nullptr);
    TDocumentReads reads(db);
    PagesRead(db);
    try {
        reads.CheckFits(Ids(100));
        FAIL() << "100 MB of shared data passed";
    } catch (const EReadBudgetExceeded& e) {
        EXPECT_STREQ(e.what(), "Volume reads too much");
        EXPECT_NE(e.Cause().find("share stored data"), std::string::npos) << e.Cause();
    }
    // The rows' own pages, one each, not the 2,000 pages of the chain.
    EXPECT_LT(PagesRead(db), 500);
    EXPECT_EQ(reads.Budget().Used(), 0u);

    // Read one by one, the documents stop too: each walks the chain's 2,000
    // pages, so the job stops at the engine's bound of pages walked (65,536)
    // before the bytes handed over reach the budget, which counted each.
    int read = 0;
    try {
        for (const std::int32_t id : Ids(100)) {
            ASSERT_TRUE(reads.Read(id));
            ++read;
        }
        ADD_FAILURE() << "every document was read";
    } catch (const EZKDBError& e) {
        EXPECT_EQ(e.Cause(), ZKDB_READS_MESSAGE);
    }
    EXPECT_EQ(reads.Budget().Limit(), db.DB().ReadBudget());
    EXPECT_GT(read, 20);
    EXPECT_LT(read, int(db.DB().ReadBudget() / 1000000));
    EXPECT_EQ(reads.Budget().Used(), std::uint64_t(read + 1) * 1000000);
    EXPECT_EQ(zktest::ReadFile(file), before);
}

// Small documents stored after one shared chain: each read walks the chain
// once and hands over a few bytes, so neither a statement nor the bytes
// handed over would stop an export; the pages the job walks do.
TEST(DocumentReadsTest, DocumentsStoredAfterOneSharedChainStopTheJob)
{
    const zktest::TempFolder dir;
    const auto file = dir / "after.zkv4";
    const std::string filler = std::to_string(zktest::UnspilledValueBytes(512, 120));
    zktest::MakeVolume(
        file, nullptr,
        "PRAGMA page_size=512;"
        "CREATE TABLE Object(id INTEGER PRIMARY KEY, Pad BLOB, Data BLOB);"
        "INSERT INTO Object VALUES(1, zeroblob(1000000), randomblob(100));"
        "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
        "INSERT INTO Object SELECT i, zeroblob(" +
            filler + "), randomblob(100) FROM n;");
    zktest::ShareOneOverflowChain(file, "Object", 1);
    const auto before = zktest::ReadFile(file);

    const TDataBase db(file.string(), nullptr);
    // Each document alone reads.
    for (const std::int32_t id : {1, 100, 200})
        EXPECT_EQ(TDocumentReads(db).Read(id)->size(), 100u);
    TDocumentReads reads(db);
    int read = 0;
    try {
        for (const std::int32_t id : Ids(200)) {
            reads.Read(id);
            ++read;
        }
        ADD_FAILURE() << "the job read every document";
    } catch (const EZKDBError& e) {
        EXPECT_STREQ(e.what(), "Error executing SQL");
        EXPECT_EQ(e.Cause(), ZKDB_READS_MESSAGE);
    }
    // The chain is about 2,000 pages; the bound is 65,536 pages.
    EXPECT_GT(read, 20);
    EXPECT_LT(read, 40);
    EXPECT_EQ(zktest::ReadFile(file), before);
}

TEST(DocumentReadsTest, MissingAndEmptyDocumentsCostNothing)
{
    const zktest::TempFolder dir;
    const auto file = dir / "v.zkv4";
    zktest::VolumeSpec spec;
    spec.objects = {{1, QByteArray()}, {2, std::nullopt}, {3, QByteArray("abc")}};
    zktest::WriteVolume(file, spec, nullptr);
    const TDataBase db(file.string(), nullptr);
    TDocumentReads reads(db);
    for (const std::int32_t id : {1, 2, 4})
        EXPECT_FALSE(reads.Read(id)) << id;
    EXPECT_EQ(reads.Read(3)->size(), 3u);
    EXPECT_EQ(reads.Budget().Used(), 3u);
}

} // namespace
