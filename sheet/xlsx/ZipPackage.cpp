/*
 * Reads a zip archive held in memory through libzip and hands out its parts as streams with
 * limits. openPart() looks up an entry and wraps it in a PartStream, whose read() inflates a chunk
 * and then checks the part's size, its ratio and the total kept in the package. readPart() takes
 * the same path and gathers the chunks into one array. The functions at the end work on part names
 * alone, turning relationship targets into names to look up. A stream refers to its package, so
 * the package must outlive it.
 */
#include "ZipPackage.h"

#include <zip.h>

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace zksheet::xlsx {

// Takes over the open entry, which the destructor closes.
PartStream::PartStream(ZipPackage& package, zip_file* file, QString name, int64_t compressed)
    : package_(package), file_(file), name_(std::move(name)), compressed_(compressed)
{
}

PartStream::~PartStream()
{
    if (file_)
        zip_fclose(file_);
}

// An empty result means the end, an error or a max of 0 or less, so callers must look at error()
// before taking it for the end. Once an error is set, further calls return nothing.
QByteArray PartStream::read(int64_t max)
{
    if (!file_ || !error_.isEmpty() || max <= 0)
        return {};
    QByteArray chunk(qsizetype(max), Qt::Uninitialized);
    const zip_int64_t n = zip_fread(file_, chunk.data(), zip_uint64_t(max));
    if (n < 0) {
        error_ = QStringLiteral("%1: damaged in the archive (%2)")
                     .arg(name_, QString::fromUtf8(zip_file_strerror(file_)));
        return {};
    }
    chunk.truncate(qsizetype(n));
    inflated_ += n;
    // Counted over all streams of the package; a part that is read twice counts twice.
    package_.totalInflated_ += n;
    // The limits are checked after inflating, so the chunk that crosses one is dropped, not
    // returned. With a floor of 64 MB and a ratio of 400, a part stored in 100 KB passes at 60 MB
    // but is refused just above 64 MB, where the ratio is about 655. A stored size of 0 is taken
    // as 1 to avoid dividing by zero.
    const PackageLimits& lim = package_.limits_;
    if (inflated_ > lim.maxPartBytes)
        error_ =
            QStringLiteral("%1 inflates to more than %2 bytes").arg(name_).arg(lim.maxPartBytes);
    else if (inflated_ > lim.ratioFloorBytes &&
             inflated_ / std::max<int64_t>(compressed_, 1) > lim.maxRatio)
        error_ = QStringLiteral("%1 inflates more than %2 times its stored size (a zip bomb?)")
                     .arg(name_)
                     .arg(lim.maxRatio);
    else if (package_.totalInflated_ > lim.maxTotalBytes)
        error_ =
            QStringLiteral("the workbook inflates to more than %1 bytes").arg(lim.maxTotalBytes);
    if (!error_.isEmpty())
        return {};
    return chunk;
}

ZipPackage::~ZipPackage()
{
    // Closes the archive without writing anything back.
    if (archive_)
        zip_discard(archive_);
}

std::unique_ptr<ZipPackage> ZipPackage::open(const QByteArray& bytes, const PackageLimits& limits,
                                             QString* error)
{
    std::unique_ptr<ZipPackage> pkg(new ZipPackage);
    // Kept in the package because libzip reads from this buffer for as long as the archive is
    // open; the 0 passed below means libzip does not free it.
    pkg->bytes_ = bytes;
    pkg->limits_ = limits;
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* src =
        zip_source_buffer_create(pkg->bytes_.constData(), zip_uint64_t(pkg->bytes_.size()), 0, &ze);
    if (!src) {
        *error = QStringLiteral("cannot read the archive (%1)")
                     .arg(QString::fromUtf8(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return nullptr;
    }
    pkg->archive_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (!pkg->archive_) {
        // The archive owns the source only once opening succeeds; after a failure it is still ours
        // to free.
        zip_source_free(src);
        // libzip's reason, unless it only says the same again.
        const QString why = QString::fromUtf8(zip_error_strerror(&ze));
        *error = QStringLiteral("not a workbook: not a zip archive");
        if (why.compare(QLatin1String("not a zip archive"), Qt::CaseInsensitive) != 0)
            *error += QStringLiteral(" (%1)").arg(why);
        zip_error_fini(&ze);
        return nullptr;
    }
    zip_error_fini(&ze);
    const zip_int64_t entries = zip_get_num_entries(pkg->archive_, 0);
    // A negative count is refused as well. The archive is already in pkg, so its destructor closes
    // it on this return.
    if (entries < 0 || entries > limits.maxEntries) {
        *error = QStringLiteral("the archive has more than %1 entries").arg(limits.maxEntries);
        return nullptr;
    }
    return pkg;
}

// Ignores case just as openPart() does, so both find the same names.
bool ZipPackage::contains(const QString& partName) const
{
    return zip_name_locate(archive_, partName.toUtf8().constData(), ZIP_FL_NOCASE) >= 0;
}

std::unique_ptr<PartStream> ZipPackage::openPart(const QString& partName, QString* error)
{
    const zip_int64_t index =
        zip_name_locate(archive_, partName.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) {
        *error = QStringLiteral("%1 is missing from the archive").arg(partName);
        return nullptr;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The compressed size is required because read() divides by it. It is capped below at the
    // archive's own size: an entry that claims 1 GB inside a 1 MB archive counts as 1 MB, so the
    // claim cannot loosen the ratio limit.
    if (zip_stat_index(archive_, zip_uint64_t(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_COMP_SIZE)) {
        *error = QStringLiteral("%1: damaged entry in the archive").arg(partName);
        return nullptr;
    }
    // The stored size can only be trusted as far as the archive reaches.
    const int64_t compressed = std::min<int64_t>(
        int64_t(std::min<zip_uint64_t>(st.comp_size, zip_uint64_t(INT64_MAX))), bytes_.size());
    zip_file_t* file = zip_fopen_index(archive_, zip_uint64_t(index), 0);
    if (!file) {
        *error = QStringLiteral("%1: cannot be read (%2)")
                     .arg(partName, QString::fromUtf8(zip_strerror(archive_)));
        return nullptr;
    }
    return std::unique_ptr<PartStream>(new PartStream(*this, file, partName, compressed));
}

// maxBytes applies on top of the package's limits, which still hold through read(). On failure the
// bytes gathered so far are discarded.
std::optional<QByteArray> ZipPackage::readPart(const QString& partName, int64_t maxBytes,
                                               QString* error)
{
    std::unique_ptr<PartStream> part = openPart(partName, error);
    if (!part)
        return std::nullopt;
    QByteArray all;
    for (;;) {
        QByteArray chunk = part->read(64 * 1024);
        if (!part->error().isEmpty()) {
            *error = part->error();
            return std::nullopt;
        }
        if (chunk.isEmpty())
            break;
        all += chunk;
        // Checked after appending, so exactly maxBytes is accepted and the array exceeds the limit
        // by one chunk at most.
        if (all.size() > maxBytes) {
            *error = QStringLiteral("%1 is larger than %2 bytes").arg(partName).arg(maxBytes);
            return std::nullopt;
        }
    }
    return all;
}

// Against "xl/", the target "../docProps/app.xml" gives "docProps/app.xml", while "/xl/styles.xml"
// ignores the base folder. Targets with a scheme, query or fragment are refused.
std::optional<QString> resolvePartName(const QString& baseFolder, const QString& target)
{
    if (target.isEmpty() || target.contains(QLatin1Char('\\')) ||
        target.contains(QLatin1Char(':')) || target.contains(QLatin1Char('?')) ||
        target.contains(QLatin1Char('#')))
        return std::nullopt;
    const bool absolute = target.startsWith(QLatin1Char('/'));
    QStringList parts =
        absolute ? QStringList{} : baseFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& raw : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // Decoded after splitting, so an escaped slash cannot add a path step: "a%2Fb" is one
        // segment and is refused below. An escaped ".." is treated like a plain one.
        const QString seg = QUrl::fromPercentEncoding(raw.toUtf8());
        if (seg.contains(QLatin1Char('/')) || seg.contains(QLatin1Char('\\')) ||
            seg.contains(QChar(0)))
            return std::nullopt;
        if (seg == QLatin1String("."))
            continue;
        if (seg == QLatin1String("..")) {
            // From "xl/", "../../a.xml" removes "xl" and then finds nothing left to remove.
            if (parts.isEmpty())
                return std::nullopt; // leaves the archive
            parts.removeLast();
            continue;
        }
        parts.append(seg);
    }
    // Nothing is left for targets such as "/" or, from "xl/", "..", which name no part.
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QLatin1Char('/'));
}

// Keeps the slash, so a file name can be appended directly: "xl/workbook.xml" gives "xl/", and a
// name without a folder gives an empty string.
QString folderOf(const QString& partName)
{
    const qsizetype slash = partName.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : partName.left(slash + 1);
}

QString relationshipsPartOf(const QString& partName)
{
    // "xl/workbook.xml" becomes "xl/_rels/workbook.xml.rels". Without a slash the index is -1, so
    // mid(0) takes the whole name, and an empty name gives "_rels/.rels".
    const qsizetype slash = partName.lastIndexOf(QLatin1Char('/'));
    return folderOf(partName) + QStringLiteral("_rels/") + partName.mid(slash + 1) +
           QStringLiteral(".rels");
}

} // namespace zksheet::xlsx
