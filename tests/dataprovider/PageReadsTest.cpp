// The engine stops a statement that walks more overflow pages than several
// times the file's pages. A sound volume comes nowhere near that, even one
// much larger than the page cache, read in every way the viewer and zkvol
// read it.
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/volume/DocumentReads.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeKey.h"
#include "TempFolder.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>
#include <page_reads.h>
#include <zkdb.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace {

// A tree of 150,000 nodes under 300 folders in an order unlike their ids,
// with documents and pictures that need overflow pages: about 15 MB, many
// times the 2,000 pages that the page cache keeps.
zktest::VolumeSpec LargeSoundVolume()
{
    zktest::VolumeSpec spec;
    constexpr int Folders = 300;
    for (int i = 1; i <= Folders; ++i)
        spec.nodes.push_back({i, 0, 1, 1, "folder " + std::to_string(i), 0});
    for (int i = 0; i < 150'000 - Folders; ++i) {
        // 7919 shares no factor with 149,700, so the remainders never repeat and each id from 301
        // to 150,000 is used once: i = 0 gives 301, i = 1 gives 8220. The largest product, 149,699
        // * 7919, still fits a 32-bit int, but a much larger node count would overflow it.
        const int id = Folders + 1 + (i * 7919) % (150'000 - Folders);
        // Parents step through the folders by 31, so nodes added one after another land in
        // different folders: 1, 32, 63. Every 500th id refers to a document, 500 to 1 and 150,000
        // to 300, which matches the 300 objects added below.
        spec.nodes.push_back({id, 1 + (i * 31) % Folders, 2, 2,
                              "node " + std::to_string(id) + std::string(20, 'x'),
                              id % 500 == 0 ? id / 500 : 0});
    }
    for (int i = 1; i <= 300; ++i)
        spec.objects.push_back({i, QByteArray(20000, char('a' + i % 26))});
    for (int i = 1; i <= 50; ++i)
        spec.images.push_back({i, zktest::Bytes(3000, std::uint8_t(i))});
    return spec;
}

TEST(PageReadsTest, SoundVolumesReadFarBelowTheBound)
{
    const zktest::TempFolder dir;
    const VolumeKey key = VolumeKey::FromText(zktest::TestKey, "test key");
    for (const bool bKeyed : {false, true}) {
        SCOPED_TRACE(bKeyed ? "enciphered" : "plain");
        const std::string path = dir.File(bKeyed ? "keyed.zkv4" : "plain.zkv4");
        zktest::WriteVolume(path, LargeSoundVolume(), bKeyed ? zktest::TestKey : nullptr);
        const TDataBase db(path, bKeyed ? &key : nullptr);
        const double pages = double(std::filesystem::file_size(path)) /
                             double(*db.DB().ReadInt64("PRAGMA page_size"));
        // A smaller file would prove little about reads that outgrow the page cache. The assertion
        // is fatal, so a failure in the plain pass also skips the keyed one.
        ASSERT_GT(pages, 10000);

        const struct
        {
            const char* name;
            std::function<void()> read;
        } reads[] = {
            {"whole tree", [&] { TTreeNodeRows::Load(db, 1); }},
            {"top level and its children",
             [&] {
                 std::vector<std::int32_t> top;
                 for (int i = 1; i <= 300; ++i)
                     top.push_back(i);
                 TTreeNodeRows::LoadChildren(db, 1, top);
             }},
            {"one parent at a time",
             [&] {
                 // 43 separate queries, for folders 1, 8 and so on up to 295.
                 for (int parent = 1; parent <= 300; parent += 7)
                     db.GetTreeNodes(1, parent);
             }},
            {"pictures", [&] { db.GetNodeImages(); }},
            {"documents",
             [&] {
                 TDocumentReads reads(db);
                 for (int id = 1; id <= 300; ++id)
                     reads.Read(id);
             }},
            {"integrity check", [&] { db.DB().Query("PRAGMA integrity_check"); }},
        };
        double most = 0;
        for (const auto& r : reads) {
            SCOPED_TRACE(r.name);
            // The result is dropped on purpose: the call clears the count, so that the figure
            // taken after the read belongs to that read alone.
            zkdbOverflowPagesMost(db.DB().Handle(), 1);
            try {
                r.read();
            } catch (const EZKDBError& e) {
                // Not fatal, so the ratio is still taken and the remaining reads still run.
                ADD_FAILURE() << e.Describe();
            }
            const double ratio = double(zkdbOverflowPagesMost(db.DB().Handle(), 1)) / pages;
            most = std::max(most, ratio);
            // A quarter of the engine's bound: a sound volume must keep a fourfold margin, not
            // merely escape being stopped.
            EXPECT_LT(ratio, ZKDB_READS_PER_PAGE / 4.0);
        }
        // Each pass needs a key of its own, since recording a property again under the same key
        // replaces its value.
        RecordProperty(bKeyed ? "most_overflow_pages_per_page_keyed"
                              : "most_overflow_pages_per_page_plain",
                       std::to_string(most));
        std::printf("overflow pages walked per file page, at most (%s): %.2f\n",
                    bKeyed ? "keyed" : "plain", most);
    }
}

} // namespace
