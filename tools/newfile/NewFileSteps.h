// The steps of making a new file whole, shared by everything that writes
// one beside its target and renames it at the end.
#pragma once

#include <sys/types.h>

// rename() that never replaces: the kernel's no-replace rename, else a hard
// link, else (a file system with neither, such as a FAT stick) a rename after
// looking. Returns 0 or an errno value (EEXIST when `to` exists).
int RenameNoReplace(const char* from, const char* to);

// The mode a plainly created file would get: read and write as the user's
// mask leaves them. A temporary file is private until it is given this.
mode_t DefaultFileMode();
