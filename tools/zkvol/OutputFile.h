#pragma once

#include <cstdint>
#include <span>
#include <string>

// A new file made whole or not at all: written under a temporary name in the
// target's folder and renamed at the end, never over an existing file unless
// the caller asks to replace one (the old file then stays whole until the
// rename swaps it out). Until
// Commit() succeeds, destruction removes the temporary file (and a journal
// the engine may have left beside it).
class NewFile
{
public:
    // Throws ToolError when target already exists (unless bReplace) or its
    // folder is not writable.
    explicit NewFile(std::string target, bool bReplace = false);
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    const std::string& TempPath() const noexcept { return strTemp; }
    const std::string& Target() const noexcept { return strTarget; }

    void Write(std::span<const std::uint8_t> bytes);
    // Flushes to disk and moves the file to its name; fails if the name was
    // taken in the meantime.
    void Commit();

private:
    std::string strTarget;
    std::string strTemp;
    int fd = -1;
    bool bReplace;
    bool bCommitted = false;
};

// Throws ToolError when something already exists at path.
void RefuseExisting(const std::string& path);
