// A workbook's zip container, read with a bound on every part: parts are
// streamed through a byte budget so that an entry that inflates without end
// is refused after the budget, whatever its header claims.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct zip;
struct zip_file;

namespace zksheet::xlsx {

// Bounds of one import. The defaults suit real workbooks: spreadsheet XML
// inflates about 5–30 times, a deflate bomb about a thousand times.
struct PackageLimits
{
    int64_t maxPartBytes = int64_t(2) << 30;  // inflated bytes of one part
    int64_t maxTotalBytes = int64_t(4) << 30; // inflated bytes of all parts read
    int64_t ratioFloorBytes = 64 << 20;       // below this any ratio is accepted
    int64_t maxRatio = 400;                   // inflated / compressed above the floor
    int maxEntries = 100000;                  // entries in the archive
};

class ZipPackage;

// One part being read, front to back.
class PartStream
{
public:
    ~PartStream();
    PartStream(const PartStream&) = delete;
    PartStream& operator=(const PartStream&) = delete;

    // Up to `max` more bytes; an empty array at the end. Sets error() and
    // returns an empty array when the part is damaged or over its bounds.
    QByteArray read(int64_t max);
    const QString& error() const { return error_; }
    const QString& name() const { return name_; }

private:
    friend class ZipPackage;
    PartStream(ZipPackage& package, zip_file* file, QString name, int64_t compressed);
    ZipPackage& package_;
    zip_file* file_;
    QString name_;
    int64_t compressed_;
    int64_t inflated_ = 0;
    QString error_;
};

class ZipPackage
{
public:
    ~ZipPackage();
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Opens the archive in `bytes` (kept alive by the package). nullptr and
    // *error set when it is not a zip archive.
    static std::unique_ptr<ZipPackage> open(const QByteArray& bytes, const PackageLimits& limits,
                                            QString* error);

    bool contains(const QString& partName) const;
    // Streams a part by its name inside the archive ("xl/workbook.xml").
    // nullptr and *error set when it is missing or cannot be read.
    std::unique_ptr<PartStream> openPart(const QString& partName, QString* error);
    // A whole (small) part, at most maxBytes; nullopt and *error set otherwise.
    std::optional<QByteArray> readPart(const QString& partName, int64_t maxBytes, QString* error);

private:
    friend class PartStream;
    ZipPackage() = default;
    QByteArray bytes_;
    zip* archive_ = nullptr;
    PackageLimits limits_;
    int64_t totalInflated_ = 0;
};

// The part a relationship target names, resolved against the folder of the
// part that holds the relationship ("xl/" for "xl/workbook.xml"); absolute
// targets start at the root. nullopt when the path leaves the archive or
// is not a plain part name.
std::optional<QString> resolvePartName(const QString& baseFolder, const QString& target);

// "xl/_rels/workbook.xml.rels" for "xl/workbook.xml".
QString relationshipsPartOf(const QString& partName);
// "xl/" for "xl/workbook.xml", "" for "workbook.xml".
QString folderOf(const QString& partName);

} // namespace zksheet::xlsx
