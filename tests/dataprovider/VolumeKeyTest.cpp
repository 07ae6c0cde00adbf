/*
 * Checks how VolumeKey takes a 16-byte key from text, from one environment variable or from a file
 * that a second one names, and which inputs it refuses. Most tests walk a table: an accepted row
 * compares the key's bytes, a refused row must throw EZKDBError with a message that gives the
 * expected hint without echoing the key. KeyEnvironment must be alive while FromEnvironment runs,
 * and as it changes the environment of the whole process, two of them must not overlap.
 */
#include "DataProvider/volume/VolumeKey.h"
#include "DataProvider/connection/ZkdbError.h"
#include "FileBytes.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace {

// Sets or clears both settings for one test and restores a clean state after.
class KeyEnvironment
{
public:
    KeyEnvironment(const std::optional<std::string>& key, const std::optional<std::string>& file)
    {
        Set(VolumeKey::EnvKey, key);
        Set(VolumeKey::EnvKeyFile, file);
    }
    // Both settings end up unset; values they had before the test are not saved or put back.
    ~KeyEnvironment()
    {
        ::unsetenv(VolumeKey::EnvKey);
        ::unsetenv(VolumeKey::EnvKeyFile);
    }

private:
    static void Set(const char* name, const std::optional<std::string>& value)
    {
        // An empty string is still set, as an empty variable, while nullopt removes the variable.
        // The rows "direct empty" and "neither" differ only by this.
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
};

std::string Bytes(const VolumeKey& key)
{
    return std::string(reinterpret_cast<const char*>(key.Data()), VolumeKey::Size);
}

TEST(VolumeKeyTest, FromTextAcceptsExactlySixteenPrintableAsciiBytes)
{
    struct Case
    {
        std::string text;
        bool bValid;
    };
    // The lengths 15 and 17 stand either side of the limit. The DEL and tab rows are 15 + 1 = 16
    // bytes, so only the character can get them refused. The NUL row passes its length, 16,
    // because a plain literal would end at the NUL after 14 bytes and be refused for its length
    // instead.
    const Case cases[] = {
        {"0123456789abcdef", true},
        {" !~#$%&'()*+,-./", true}, // space and tilde are printable
        {"0123456789abcde", false},
        {"0123456789abcdefg", false},
        {"", false},
        {std::string("0123456789abcde\x7f"), false},
        {std::string("0123456789abcde\t"), false},
        {std::string("0123456789abcd\0e", 16), false},
        {"0123456789ab一", false}, // 16 bytes, not ASCII
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.bValid) {
            EXPECT_EQ(Bytes(VolumeKey::FromText(c.text, "SETTING")), c.text);
            continue;
        }
        try {
            VolumeKey::FromText(c.text, "SETTING");
            // Reached only if nothing was thrown. It records a failure without leaving the test,
            // so the remaining rows still run.
            ADD_FAILURE() << "accepted";
        } catch (const EZKDBError& e) {
            const std::string message = e.Describe();
            EXPECT_NE(message.find("SETTING"), std::string::npos) << message;
            EXPECT_NE(message.find("16 printable ASCII"), std::string::npos) << message;
            // An empty text has to be left out: find("") matches at position 0 in any message.
            if (!c.text.empty()) {
                EXPECT_EQ(message.find(c.text.substr(0, 8)), std::string::npos) << message;
            }
        }
    }
}

TEST(VolumeKeyTest, FromEnvironment)
{
    zktest::TempFolder dir;
    const std::string good = "env-key-89abcdef";
    const auto file = [&](const std::string& name, const std::string& content) {
        zktest::WriteKeyFile(dir.File(name), content);
        return dir.File(name);
    };
    struct Case
    {
        const char* name;
        std::optional<std::string> key;
        std::optional<std::string> keyFile;
        std::optional<std::string> expected; // none: an error
        const char* mentions;                // in the error
    };
    // The ending decides, not the size alone: "lf" and "long" are both 17 bytes and "crlf" and
    // "lflf" both 18, yet only the first of each pair is accepted. One line end is dropped, a
    // second one is not.
    const Case cases[] = {
        {"direct", good, std::nullopt, good, ""},
        {"file", std::nullopt, file("plain", good), good, ""},
        {"file with newline", std::nullopt, file("lf", good + "\n"), good, ""},
        {"file with CR LF", std::nullopt, file("crlf", good + "\r\n"), good, ""},
        {"file with two newlines", std::nullopt, file("lflf", good + "\n\n"), std::nullopt,
         "ZKVIEWER_VOLUME_KEY_FILE"},
        {"file too long", std::nullopt, file("long", good + "x"), std::nullopt,
         "ZKVIEWER_VOLUME_KEY_FILE"},
        {"file missing", std::nullopt, dir.File("nosuch"), std::nullopt,
         "ZKVIEWER_VOLUME_KEY_FILE"},
        {"file setting empty", std::nullopt, std::string(), std::nullopt,
         "ZKVIEWER_VOLUME_KEY_FILE"},
        {"direct too short", good.substr(0, 15), std::nullopt, std::nullopt, "ZKVIEWER_VOLUME_KEY"},
        {"direct empty", std::string(), std::nullopt, std::nullopt, "ZKVIEWER_VOLUME_KEY"},
        {"neither", std::nullopt, std::nullopt, std::nullopt, "ZKVIEWER_VOLUME_KEY_FILE"},
        {"both", good, file("both", good), std::nullopt, "set only one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyEnvironment environment(c.key, c.keyFile);
        if (c.expected) {
            EXPECT_EQ(Bytes(VolumeKey::FromEnvironment()), *c.expected);
            continue;
        }
        try {
            VolumeKey::FromEnvironment();
            ADD_FAILURE() << "accepted";
        } catch (const EZKDBError& e) {
            const std::string message = e.Describe();
            EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
            // The value, or a large part of it, never shows.
            EXPECT_EQ(message.find(good.substr(0, 8)), std::string::npos) << message;
            // The same kind is expected for every refused row here, whether the key is absent,
            // malformed or set twice.
            EXPECT_EQ(e.Kind(), TZKDBErrorKind::KeyMissing);
        }
    }
}

// Like an ssh private key, a key file that others may get at is refused, with
// the setting and the fix named; only the owner's bits are accepted.
TEST(VolumeKeyTest, KeyFileOthersMayReadIsRefused)
{
    namespace fs = std::filesystem;
    zktest::TempFolder dir;
    const std::string good = "env-key-89abcdef";
    const std::string path = dir.File("key");
    zktest::WriteKeyFile(path, good + "\n");
    struct Case
    {
        fs::perms mode;
        bool bAccepted;
    };
    const fs::perms owner = fs::perms::owner_read | fs::perms::owner_write;
    // Write and execute bits for others count as much as read bits, and the owner's write bit is
    // not required.
    const Case cases[] = {
        {owner, true},
        {fs::perms::owner_read, true},
        {owner | fs::perms::group_read, false},
        {owner | fs::perms::others_read, false},
        {owner | fs::perms::group_read | fs::perms::others_read, false},
        {owner | fs::perms::group_write, false},
        {owner | fs::perms::others_exec, false},
    };
    // One setting serves all rows; only the file's mode changes, so each call has to look at the
    // mode afresh.
    const KeyEnvironment environment(std::nullopt, path);
    for (const Case& c : cases) {
        // Replaces the whole mode, so no bits carry over: after 0400 the third row gives 0640,
        // which the trace shows in decimal as 416.
        fs::permissions(path, c.mode);
        SCOPED_TRACE(static_cast<int>(c.mode));
        if (c.bAccepted) {
            EXPECT_EQ(Bytes(VolumeKey::FromEnvironment()), good);
            continue;
        }
        try {
            VolumeKey::FromEnvironment();
            ADD_FAILURE() << "accepted";
        } catch (const EZKDBError& e) {
            const std::string message = e.Describe();
            EXPECT_NE(message.find("ZKVIEWER_VOLUME_KEY_FILE"), std::string::npos) << message;
            EXPECT_NE(message.find("chmod 600"), std::string::npos) << message;
            EXPECT_EQ(message.find(good.substr(0, 8)), std::string::npos) << message;
            EXPECT_EQ(e.Kind(), TZKDBErrorKind::KeyFileExposed);
        }
    }
}

// A FIFO or a folder in the key file's place is refused at once rather than
// read (a FIFO with no writer would block for ever).
TEST(VolumeKeyTest, KeyFileMustBeARegularFile)
{
    zktest::TempFolder dir;
    const std::string fifo = dir.File("fifo");
    // An assertion that ends the test, since without the FIFO the path would merely be missing and
    // the throw expected below would prove nothing about FIFOs.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, dir.Path().string()}) {
        SCOPED_TRACE(path);
        const KeyEnvironment environment(std::nullopt, path);
        EXPECT_THROW(VolumeKey::FromEnvironment(), EZKDBError);
    }
}

TEST(VolumeKeyTest, MovedFromKeyIsWiped)
{
    VolumeKey first = VolumeKey::FromText("0123456789abcdef", "SETTING");
    // Taken before the move, so the last check reads the place where the key first stood. A move
    // that merely handed over a buffer would leave the key readable there and fail.
    const unsigned char* old = first.Data();
    VolumeKey second(std::move(first));
    EXPECT_EQ(Bytes(second), "0123456789abcdef");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(old), VolumeKey::Size),
              std::string(VolumeKey::Size, '\0'));
}

} // namespace
