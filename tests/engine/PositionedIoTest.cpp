// Pages move with positioned reads and writes: one system call per page, no
// seek before it.
#include "EngineFixture.h"

#include <sys/types.h>
#include <unistd.h>

using namespace enginetest;

namespace {

using PreadFn = ssize_t (*)(int, void*, size_t, off_t);
using PwriteFn = ssize_t (*)(int, const void*, size_t, off_t);
using ReadFn = ssize_t (*)(int, void*, size_t);
using WriteFn = ssize_t (*)(int, const void*, size_t);

// Serves both as the page size handed to makeVolume and as the length the counters look for, so
// the two must stay one constant.
constexpr size_t kPageSize = 1024;

struct Calls
{
    int pagePreads = 0;
    int pagePwrites = 0;
    int pageReads = 0;
    int pageWrites = 0;
};

// Global because the engine's call table takes bare function pointers, which leave a replacement
// no argument through which to reach an object.
Calls calls;
PreadFn realPread;
PwriteFn realPwrite;
ReadFn realRead;
WriteFn realWrite;

ssize_t countingPread(int fd, void* buf, size_t n, off_t off)
{
    // The offset must be a multiple of the page size too: 1024 bytes at 2048 count as a page, 1024
    // bytes at 1030 do not.
    if (n == kPageSize && off % off_t(kPageSize) == 0)
        ++calls.pagePreads;
    return realPread(fd, buf, n, off);
}

ssize_t countingPwrite(int fd, const void* buf, size_t n, off_t off)
{
    // The offset is not looked at here, so a page-sized write to any file counts, not only one
    // into the volume.
    if (n == kPageSize)
        ++calls.pagePwrites;
    return realPwrite(fd, buf, n, off);
}

ssize_t countingRead(int fd, void* buf, size_t n)
{
    if (n == kPageSize)
        ++calls.pageReads;
    return realRead(fd, buf, n);
}

ssize_t countingWrite(int fd, const void* buf, size_t n)
{
    if (n == kPageSize)
        ++calls.pageWrites;
    return realWrite(fd, buf, n);
}

// Routes the engine's file calls through the counters while it lives.
class CountedCalls
{
public:
    CountedCalls() : vfs_(zkdb_vfs_find(nullptr))
    {
        // Fetched before any counter is installed, because the counters forward through these
        // pointers. With two objects alive at once, the second would fetch the counters themselves
        // and each call would recurse without end.
        realPread = reinterpret_cast<PreadFn>(vfs_->xGetSystemCall(vfs_, "pread"));
        realPwrite = reinterpret_cast<PwriteFn>(vfs_->xGetSystemCall(vfs_, "pwrite"));
        realRead = reinterpret_cast<ReadFn>(vfs_->xGetSystemCall(vfs_, "read"));
        realWrite = reinterpret_cast<WriteFn>(vfs_->xGetSystemCall(vfs_, "write"));
        // One missing call is enough to leave the whole table as it was, and the destructor then
        // has nothing to undo.
        installed_ = realPread && realPwrite && realRead && realWrite;
        if (!installed_)
            return;
        set("pread", reinterpret_cast<zkdb_syscall_ptr>(countingPread));
        set("pwrite", reinterpret_cast<zkdb_syscall_ptr>(countingPwrite));
        set("read", reinterpret_cast<zkdb_syscall_ptr>(countingRead));
        set("write", reinterpret_cast<zkdb_syscall_ptr>(countingWrite));
        // Each object starts from zero, so the reading half of the test does not see the calls
        // that made the volume.
        calls = {};
    }
    ~CountedCalls()
    {
        if (installed_)
            vfs_->xSetSystemCall(vfs_, nullptr, nullptr); // every call back to its default
    }
    // A copy's destructor would reset the table while the other object still counted on it.
    CountedCalls(const CountedCalls&) = delete;
    CountedCalls& operator=(const CountedCalls&) = delete;
    bool installed() const { return installed_; }

private:
    void set(const char* name, zkdb_syscall_ptr fn) { vfs_->xSetSystemCall(vfs_, name, fn); }
    zkdb_vfs* vfs_;
    bool installed_ = false;
};

} // namespace

TEST(PositionedIo, EveryPageIsOneCallWithItsOffset)
{
    TempFolder dir;
    const std::string vol = dir.File("v.zkv4");
    {
        // Each engine build has both calls in its table; without them pages would
        // be moved with a seek and a read or write.
        CountedCalls counted;
        ASSERT_TRUE(counted.installed());
        makeVolume(vol, int(kPageSize), &kKey, 2000);
        EXPECT_GT(calls.pagePwrites, 0);
        EXPECT_EQ(calls.pageWrites, 0);
    }
    // Declared before the connection, so it is destroyed after it and closing still goes through
    // the counters.
    CountedCalls counted;
    ASSERT_TRUE(counted.installed());
    Db d(vol);
    const int pages = std::stoi(d.one("PRAGMA page_count"));
    ASSERT_GT(pages, 100);
    EXPECT_EQ(d.one("PRAGMA integrity_check"), "ok");
    // The integrity check visits the whole volume, so each page is fetched at least once; a page
    // read again may push the count higher.
    EXPECT_GE(calls.pagePreads, pages);
    EXPECT_EQ(calls.pageReads, 0);
}
