/*
 * Gives a finished file its final name without replacing one that is there, and works out the
 * permissions of a new file.
 */
#include "NewFileSteps.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int RenameNoReplace(const char* from, const char* to)
{
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // These two errors mean that the no-replace flag is not supported here; others are real
    // failures.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (link(from, to) == 0) {
        unlink(from);
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP)
        return errno;
    struct stat st
    {
    };
    if (lstat(to, &st) == 0)
        return EEXIST;
    return std::rename(from, to) == 0 ? 0 : errno;
}

mode_t DefaultFileMode()
{
    // umask tells the old mask only by setting a new one, so it is put back at once. A mask of 022
    // gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}
