/*
 * Makes output files appear under their name only when complete. The constructor opens a temporary
 * file beside the target, Write or another writer fills it, and Commit flushes and renames it;
 * without a successful Commit the destructor deletes it.
 */
#include "OutputFile.h"

#include "Command.h"
#include "NewFileSteps.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string ErrnoText()
{
    return std::strerror(errno);
}

} // namespace

void RefuseExisting(const std::string& path)
{
    struct stat st
    {
    };
    // lstat does not follow links, so even a dangling symbolic link counts as existing.
    if (lstat(path.c_str(), &st) == 0)
        throw ToolError(path + " already exists; not overwriting it");
}

NewFile::NewFile(std::string target, bool replace) : strTarget(std::move(target)), bReplace(replace)
{
    if (!bReplace)
        RefuseExisting(strTarget);
    // mkostemp replaces the X's in place and needs a writable, null-terminated buffer. The same
    // folder keeps the later rename within one file system.
    std::vector<char> name(strTarget.begin(), strTarget.end());
    const std::string suffix = ".tmp-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        throw ToolError("cannot create a file beside " + strTarget + ": " + ErrnoText());
    strTemp = name.data();
    // mkostemp gives access to the owner only.
    fchmod(fd, DefaultFileMode());
}

NewFile::~NewFile()
{
    if (fd >= 0)
        close(fd);
    if (!bCommitted && !strTemp.empty()) {
        unlink(strTemp.c_str());
        unlink((strTemp + "-journal").c_str());
    }
}

void NewFile::Write(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ToolError("cannot write " + strTarget + ": " + ErrnoText());
        // write may take only part of the bytes; the loop goes on with the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void NewFile::Commit()
{
    if (fsync(fd) != 0)
        throw ToolError("cannot write " + strTarget + ": " + ErrnoText());
    close(fd);
    // Keeps the destructor from closing the descriptor again.
    fd = -1;
    int error = 0;
    if (bReplace)
        error = rename(strTemp.c_str(), strTarget.c_str()) == 0 ? 0 : errno;
    else
        error = RenameNoReplace(strTemp.c_str(), strTarget.c_str());
    if (error == EEXIST)
        throw ToolError(strTarget + " already exists; not overwriting it");
    if (error != 0)
        throw ToolError("cannot create " + strTarget + ": " + std::strerror(error));
    bCommitted = true;
}
