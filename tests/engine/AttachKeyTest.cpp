// How keys reach databases: zkdb_key, PRAGMA key, ATTACH … KEY, and the refusal
// to change a key.
#include "EngineFixture.h"

#include <algorithm>

using namespace enginetest;

namespace {

const std::string kOtherKey = "0123456789abcdef";

// Three volumes with different row counts, so a count tells which file was read: 200 in main by
// default, 3 in same and 5 in other. Only other is enciphered with kOtherKey.
struct Volumes
{
    Volumes()
    {
        makeVolume(main);
        makeVolume(same, 0, &kKey, 3);
        makeVolume(other, 0, &kOtherKey, 5);
    }
    // Must stay ahead of the paths: members are initialised in the order of declaration, and the
    // paths call dir.File.
    TempFolder dir;
    std::string main = dir.File("main.zkv4");
    std::string same = dir.File("same.zkv4");
    std::string other = dir.File("other.zkv4");
};

} // namespace

TEST(AttachKey, KeyValuesDecideTheAttachedCipher)
{
    Volumes v;
    struct Case
    {
        const char* name;
        std::string file;
        std::string keyClause;
        // Exactly one of count and message is set in each case, and count decides which branch
        // below runs.
        const char* count;   // rows seen, when the attach succeeds
        const char* message; // error, when it fails
    } cases[] = {
        {"no KEY inherits the main key", v.same, "", "3", nullptr},
        {"empty KEY inherits too", v.same, " KEY ''", "3", nullptr},
        {"own key as text", v.other, " KEY '0123456789abcdef'", "5", nullptr},
        {"own key as blob", v.other, " KEY CAST('0123456789abcdef' AS BLOB)", "5", nullptr},
        {"integer key", v.same, " KEY 7", nullptr, "Invalid key value"},
        {"real key", v.same, " KEY 1.5", nullptr, "Invalid key value"},
        {"wrong key", v.other, "", nullptr, "file is encrypted or is not a database"},
    };
    for (const auto& c : cases) {
        Db d(v.main);
        // Reading main first shows that its own key works, so a later error belongs to the
        // attachment.
        ASSERT_EQ(d.one("SELECT count(*) FROM treenode"), "200");
        int rc = d.exec("ATTACH '" + c.file + "' AS a" + c.keyClause);
        if (c.count) {
            ASSERT_EQ(rc, SQLITE_OK) << c.name << ": " << d.message;
            EXPECT_EQ(d.one("SELECT count(*) FROM a.treenode"), c.count) << c.name;
        } else {
            EXPECT_NE(rc, SQLITE_OK) << c.name;
            EXPECT_EQ(d.message, c.message) << c.name;
            // A refused ATTACH must leave no half-attached database in the connection's list.
            EXPECT_EQ(d.column("SELECT name FROM pragma_database_list"),
                      (std::vector<std::string>{"main"}))
                << c.name;
        }
    }
}

// Without a main key there is nothing for the attachment to inherit, so its enciphered pages are
// read as they are and rejected.
TEST(AttachKey, PlainMainDatabaseCannotReadAnEncipheredAttachment)
{
    Volumes v;
    TempFolder dir;
    Db d(dir.File("plain.zkv4"), nullptr);
    EXPECT_EQ(d.exec("ATTACH '" + v.same + "' AS a"), SQLITE_NOTADB);
}

TEST(AttachKey, PragmaKeyKeysTheMainDatabaseWithoutARow)
{
    Volumes v;
    for (const char* pragma :
         {"PRAGMA key='ABCDEFGHIJKLMNOP'", "PRAGMA main.key='ABCDEFGHIJKLMNOP'",
          "PRAGMA temp.key='ABCDEFGHIJKLMNOP'"}) {
        Db d(v.main, nullptr);
        // Starts at a value other than SQLITE_OK, so a call that never sets it cannot pass.
        int rc = -1;
        auto rows = d.column(pragma, &rc);
        EXPECT_EQ(rc, SQLITE_OK) << pragma;
        EXPECT_TRUE(rows.empty()) << pragma;
        EXPECT_EQ(d.one("SELECT count(*) FROM treenode"), "200") << pragma;
    }
    Db d(v.main, nullptr);
    EXPECT_EQ(d.exec("PRAGMA key"), SQLITE_OK);
    int rc = -1;
    d.column("SELECT count(*) FROM treenode", &rc);
    EXPECT_EQ(rc, SQLITE_NOTADB);
}

TEST(AttachKey, RepeatedKeyReplacesTheCipher)
{
    Volumes v;
    // The wrong key is replaced before the first query, so the read that follows uses only the
    // second one.
    Db d(v.main, &kOtherKey);
    ASSERT_EQ(zkdb_key(d.db, kKey.data(), 16), SQLITE_OK);
    EXPECT_EQ(d.one("SELECT count(*) FROM treenode"), "200");
}

TEST(AttachKey, KeysCannotBeChanged)
{
    Volumes v;
    const auto before = ReadFile(v.main);
    {
        Db d(v.main);
        EXPECT_EQ(zkdb_rekey(d.db, kOtherKey.data(), 16), SQLITE_ERROR);
        // A null key of length 0 is refused like any other, so this call cannot turn the volume
        // into a plain one.
        EXPECT_EQ(zkdb_rekey_v2(d.db, "main", nullptr, 0), SQLITE_ERROR);
        EXPECT_EQ(d.exec("PRAGMA rekey='0123456789abcdef'"), SQLITE_ERROR);
        EXPECT_EQ(d.message, "changing the key of a database is not supported");
        EXPECT_EQ(d.one("SELECT count(*) FROM treenode"), "200");
    }
    // Compared after the block has closed the connection, so anything written on closing would
    // show as well.
    EXPECT_EQ(ReadFile(v.main), before);
}

TEST(AttachKey, KeyOnAFailedOpenTouchesNothing)
{
    TempFolder dir;
    // The directory does not exist and the flags leave out SQLITE_OPEN_CREATE, so the open has to
    // fail. Keying is still tried and must report an error too.
    Db d(dir.File("missing/none.zkv4"), &kKey, SQLITE_OPEN_READWRITE);
    EXPECT_NE(d.openRc, SQLITE_OK);
    EXPECT_NE(d.keyRc, SQLITE_OK);
    EXPECT_EQ(zkdb_key(nullptr, kKey.data(), 16), SQLITE_MISUSE);
}

TEST(AttachKey, VacuumKeepsTheVolumeEnciphered)
{
    Volumes v;
    {
        Db d(v.main);
        ASSERT_EQ(d.exec("DELETE FROM treenode WHERE ID > 50; VACUUM"), SQLITE_OK) << d.message;
        // The cipher starts afresh on every page, so pages cannot be copied
        // to another size: that VACUUM is refused, and the next one works.
        EXPECT_EQ(d.exec("PRAGMA page_size=4096; VACUUM"), SQLITE_ERROR);
        EXPECT_EQ(d.message, "cannot change the page size of an enciphered database");
        // A lower limit than the first DELETE, so the 40 rows found at the end prove that this
        // later VACUUM took effect.
        ASSERT_EQ(d.exec("DELETE FROM treenode WHERE ID > 40; VACUUM"), SQLITE_OK) << d.message;
        EXPECT_EQ(d.one("PRAGMA page_size"), "1024");
    }
    const auto raw = ReadFile(v.main);
    const std::string hdr = "ZKDB Version";
    // The header text would stand at the start of a plain file; not finding it anywhere shows that
    // VACUUM wrote enciphered pages.
    EXPECT_EQ(std::search(raw.begin(), raw.end(), hdr.begin(), hdr.end()), raw.end());
    // A new connection has no cached pages, so these checks read what VACUUM left in the file.
    Db d(v.main);
    EXPECT_EQ(d.one("SELECT count(*) FROM treenode"), "40");
    EXPECT_EQ(d.one("PRAGMA page_size"), "1024");
    EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
}
