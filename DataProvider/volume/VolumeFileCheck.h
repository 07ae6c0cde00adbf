#pragma once

#include "DataProvider/volume/VolumeErrors.h"

#include <cstdint>
#include <optional>
#include <string>

struct TNotAVolume
{
    ENotAVolume::Kind kind;
    std::string reason; // "a plain SQLite database, not a volume", ...
};

// Why the file at path is certainly not a volume, from its size and first
// bytes: no regular file, empty, shorter than a page or no whole number of
// pages, or a file of a kind known by its first bytes (a plain SQLite
// database, ZIP, Office, PDF, an image). None when it may be one, or cannot
// be opened (the engine then says why).
std::optional<TNotAVolume> CheckNotAVolume(const std::string& path);

// Why the engine may have failed to open the file at path: a path too long for
// it, or the system's reason for refusing to read the file. Empty when neither.
std::string WhyFileDoesNotOpen(const std::string& path);

// The path of something that is not a regular file where the engine looks for
// the volume's journal (a FIFO, a folder, a device, a link), or none.
std::optional<std::string> ForeignFileBesideVolume(const std::string& volumePath);

// Which file a path names, as the system tells files apart.
struct TFileIdentity
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const TFileIdentity&) const = default;
};

// The identity of the file at path; none where it cannot be had.
std::optional<TFileIdentity> FileIdentityOf(const std::string& path);
