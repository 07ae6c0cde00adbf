// Hostile volumes crafted byte by byte from plain ones that the fixture wrote:
// shapes that the engine never writes but a volume from outside may hold.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <filesystem>
#include <string>

namespace zktest {

// Rewrites a plain (unenciphered) volume so that every row of the rowid
// table `table` holds the record of the row whose rowid is donorRowid, its
// overflow chain included, keeping only its own rowid: many cells then share
// one stored value, and a small file reads as a huge one. The donor's value
// must spill into overflow pages. Each leaf page must have room for its
// cells so rewritten: give the other rows values about as long as a page
// holds without spilling (one row per page). Orphaned overflow pages stay.
// Throws std::runtime_error when the file does not have that shape.
void ShareOneOverflowChain(const std::filesystem::path& file, const std::string& table,
                           std::int64_t donorRowid);

// A value length that fills the local room of a page of pageSize without
// spilling, less `others` bytes for the record's other columns and header.
std::size_t UnspilledValueBytes(std::size_t pageSize, std::size_t others);

} // namespace zktest

namespace zktest {

// Plain volumes of page size 512 whose rows share one stored value, built
// with the data provider's loose schema and ShareOneOverflowChain; each row
// takes one page of the file, the shared value is stored once.
// With a key, the volume is then enciphered page for page.
// count node pictures, each reading as the same pictureBytes bytes:
void WriteSharedPicturesVolume(const std::filesystem::path& file, int count,
                               std::size_t pictureBytes, const char* key = nullptr);
// count top-level nodes of tree 1, each named by the same nameBytes bytes
// (all with id 1):
void WriteSharedNamesVolume(const std::filesystem::path& file, int count, std::size_t nameBytes,
                            const char* key = nullptr);

// count top-level tables of tree 1, "表1" .. "表<count>" on objects 1 ..
// count, whose stored documents all read as the same `document` (which must
// spill over a page of 512 bytes):
void WriteSharedDocumentsVolume(const std::filesystem::path& file, int count,
                                const QByteArray& document, const char* key = nullptr);

// Copies a plain volume page for page into a new file enciphered under key,
// crafted bytes and all.
void EncipherVolume(const std::filesystem::path& plain, const std::filesystem::path& file,
                    const char* key);

} // namespace zktest
