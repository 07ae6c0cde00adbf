/*
 * Builds small volumes on disk and reads them back through TDataBase: tree rows, documents,
 * pictures, and the errors raised when a volume cannot be read. The fixture writes an enciphered
 * volume before each test, and a test opens its own TDataBase on that file or on another one in
 * the same temporary folder. Failures are expected as EZKDBError and told apart by message, cause
 * and kind. Where a read must not write, the file's bytes are taken before and compared after the
 * database is closed.
 */
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "DataProvider/volume/VolumeKey.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "VolumeFixture.h"

#include <gtest/gtest.h>
#include <zkdb.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

VolumeKey Key(const char* text)
{
    return VolumeKey::FromText(text, "test key");
}

class DataBaseTest : public ::testing::Test
{
protected:
    // The rows cover the edge cases: node 3 has no name, node 4 is a top-level node of tree 2,
    // object 2 is empty, and object 3 and picture 2 are NULL.
    void SetUp() override
    {
        zktest::MakeVolume(path, zktest::TestKey,
                           std::string(VolumeTablesSql) +
                               "INSERT INTO treenode VALUES"
                               "(1, 0, 1, 1, '一号楼', 0, 1),"
                               "(2, 1, 2, 3, '开工报告', 1, 1),"
                               "(3, 0, 2, 3, NULL, 2, 1),"
                               "(4, 0, 1, 1, 'other tree', 0, 2);"
                               "INSERT INTO Object VALUES(1, X'D0CF11E0'), (2, X''), (3, NULL);"
                               "INSERT INTO treenodeimagedict VALUES(1, X'89504E47'), (2, NULL);");
    }

    std::string Open() const { return path; }

    // Members are built in the order of declaration, so the folder must stand before the path that
    // is made from it.
    zktest::TempFolder dir;
    const std::string path = dir.File("volume.zkv4");
    const VolumeKey key = Key(zktest::TestKey);
};

TEST_F(DataBaseTest, GetTreeNodesAnswersOneParentOfOneTree)
{
    TDataBase db(path, &key);
    // The arguments are the tree and the parent: tree 1 under parent 0 gives nodes 1 and 3, while
    // node 4 stays out because it belongs to tree 2.
    const auto top = db.GetTreeNodes(1, 0);
    ASSERT_FALSE(top->AtEnd());
    EXPECT_EQ(top->ColumnCount(), 6);
    for (const char* column :
         {"ID", "ParentID", "TreeNodeTypeID", "ImageID", "NodeName", "ObjectID"})
        EXPECT_NE(top->ColumnIndex(column), -1) << column;
    EXPECT_EQ(top->GetInt(top->ColumnIndex("ID")), 1);
    EXPECT_EQ(top->GetString("NodeName"), "一号楼");
    top->MoveNext();
    EXPECT_EQ(top->GetInt(top->ColumnIndex("ID")), 3);
    // The NULL name of node 3 reads as the text "0", not as an empty string.
    EXPECT_EQ(top->GetString("NodeName"), "0");
    // Fails only if a third row turns up; either a false result or a cursor at the end will do.
    EXPECT_FALSE(top->MoveNext() && !top->AtEnd());

    const auto children = db.GetTreeNodes(1, 1);
    EXPECT_EQ(children->RowCount(), 1);
    EXPECT_EQ(children->GetInt(children->ColumnIndex("ObjectID")), 1);
    EXPECT_TRUE(db.GetTreeNodes(1, 99)->AtEnd());
}

TEST_F(DataBaseTest, GetObjectDataGivesACopyOrNothing)
{
    TDataBase db(path, &key);
    const auto document = db.GetObjectData(1);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ(*document, (TBytes{0xd0, 0xcf, 0x11, 0xe0}));
    // Empty data (2), NULL data (3) and ids without a row (42, -1) all give the same answer: no
    // value.
    for (const int id : {2, 3, 42, -1}) {
        EXPECT_FALSE(db.GetObjectData(id).has_value()) << id;
        // No statement is left behind.
        EXPECT_EQ(zkdb_next_stmt(db.DB().Handle(), nullptr), nullptr);
    }
}

TEST_F(DataBaseTest, GetNodeImagesKeepsRowsWithoutData)
{
    TDataBase db(path, &key);
    const auto images = db.GetNodeImages();
    ASSERT_EQ(images->RowCount(), 2);
    ASSERT_NE(images->GetBlob(1), nullptr);
    EXPECT_EQ(images->GetBlob(1)->size(), 4u);
    images->MoveNext();
    // The row without data is still counted and answers with a null pointer, so the pictures after
    // such a row would keep their positions.
    EXPECT_EQ(images->GetBlob(1), nullptr);
}

TEST_F(DataBaseTest, ReadingLeavesTheFileAsItWas)
{
    const auto before = zktest::ReadFile(path);
    {
        // The inner block closes the database first, so a write made on closing would show in the
        // comparison too.
        TDataBase db(path, &key);
        db.GetTreeNodes(1, 0);
        (void)TTreeNodeRows::Load(db, 1);
        db.GetObjectData(1);
        db.GetNodeImages();
    }
    EXPECT_EQ(zktest::ReadFile(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-journal"));
}

TEST_F(DataBaseTest, UnreadableVolumesFailAtTheFirstQueryWithTheEngineCause)
{
    const std::string plain = dir.File("plain.zkv4");
    zktest::MakeVolume(plain, nullptr, VolumeTablesSql);
    const std::string text = dir.File("notes.txt");
    zktest::WriteFile(text, std::string(4096, 'x'));
    const VolumeKey wrong = Key("wrong-key-654321");

    struct Case
    {
        const char* name;
        std::string file;
        const VolumeKey* key;
    };
    const Case cases[] = {
        {"wrong key", path, &wrong},
        {"no key on an enciphered volume", path, nullptr},
        {"key on a plain volume", plain, &key},
        {"foreign file", text, &key},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDataBase db(c.file, c.key); // not noticed when opening
        try {
            db.GetTreeNodes(1, 0);
            ADD_FAILURE() << "no error";
        } catch (const EZKDBError& e) {
            EXPECT_STREQ(e.what(), "Error executing SQL");
            // All four cases end in the same cause and kind, so a caller cannot tell a wrong key
            // from a foreign file.
            EXPECT_EQ(e.Cause(), "file is encrypted or is not a database");
            EXPECT_EQ(e.Kind(), TZKDBErrorKind::WrongKeyOrForeign);
        }
    }
}

// A writer that died mid-transaction leaves a journal; reading must neither
// roll it back nor read half-written pages.
TEST_F(DataBaseTest, UnfinishedWriteIsReportedAndLeftAlone)
{
    const std::string hot = dir.File("hot.zkv4");
    {
        zktest::Connection writer(path, zktest::TestKey);
        // With a cache of two pages the 2,991 inserted rows spill into the file before any commit,
        // so the copy holds half-written pages and its journal the old ones.
        writer.Exec(
            "PRAGMA cache_size = 2; BEGIN;"
            "WITH RECURSIVE r(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM r WHERE i < 3000)"
            "INSERT INTO treenode SELECT i, 0, 1, 1, 'n' || i, 0, 1 FROM r;");
        // Copies taken while the transaction is open: a volume and its hot journal.
        std::filesystem::copy_file(path, hot);
        std::filesystem::copy_file(path + "-journal", hot + "-journal");
    }
    const auto before = zktest::ReadFile(hot);
    const auto journal = zktest::ReadFile(hot + "-journal");
    // Without journal content the copy would not be an unfinished write, and the rest would prove
    // nothing.
    ASSERT_FALSE(journal.empty());
    try {
        TDataBase db(hot, &key);
        db.GetTreeNodes(1, 0);
        ADD_FAILURE() << "no error";
    } catch (const EZKDBError& e) {
        EXPECT_STREQ(e.what(), "Error executing SQL");
        EXPECT_NE(e.Cause().find("unfinished write"), std::string::npos) << e.Cause();
        EXPECT_EQ(e.Kind(), TZKDBErrorKind::UnfinishedWrite);
    }
    // A rollback would change the volume and remove the journal, so both are compared.
    EXPECT_EQ(zktest::ReadFile(hot), before);
    EXPECT_EQ(zktest::ReadFile(hot + "-journal"), journal);
}

TEST_F(DataBaseTest, PlainVolumeOpensWithoutKey)
{
    const std::string plain = dir.File("plain.zkv4");
    zktest::MakeVolume(plain, nullptr,
                       std::string(VolumeTablesSql) +
                           "INSERT INTO treenode VALUES(1, 0, 1, 1, 'a', 0, 1);");
    // A null key pointer means a plain volume; the constructor without a key argument looks in the
    // environment instead.
    TDataBase db(plain, nullptr);
    EXPECT_EQ(db.GetTreeNodes(1, 0)->RowCount(), 1);
}

TEST_F(DataBaseTest, MissingFileIsAnErrorNotAnEnd)
{
    // A path with nothing there and a path that is a folder are both reported as not found, and
    // already by the constructor, before any query.
    for (const std::string& missing : {dir.File("gone.zkv4"), dir.Path().string()}) {
        try {
            TDataBase db(missing, &key);
            ADD_FAILURE() << "no error for " << missing;
        } catch (const EZKDBError& e) {
            EXPECT_STREQ(e.what(), "Volume file not found");
            EXPECT_EQ(e.Kind(), TZKDBErrorKind::NotFound);
            EXPECT_NE(e.Cause().find(missing), std::string::npos);
        }
    }
    // Nothing was created on the way.
    EXPECT_FALSE(std::filesystem::exists(dir.File("gone.zkv4")));
}

TEST_F(DataBaseTest, KeyFromTheEnvironment)
{
    ::setenv(VolumeKey::EnvKey, zktest::TestKey, 1);
    ::unsetenv(VolumeKey::EnvKeyFile);
    {
        TDataBase db(path);
        EXPECT_EQ(db.GetTreeNodes(1, 0)->RowCount(), 2);
    }
    ::unsetenv(VolumeKey::EnvKey);
    // With both variables unset the constructor itself throws, unlike a wrong key, which shows at
    // the first query.
    EXPECT_THROW(TDataBase db(path), EZKDBError);
}

} // namespace
