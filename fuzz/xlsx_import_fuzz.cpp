// libFuzzer target of the workbook import (sheet/xlsx). An input is either a
// whole archive (first byte even) or, so that mutations reach the XML
// instead of breaking deflate checksums, a list of parts separated by
// the byte 0x01 (never in XML) that the harness stores into an archive under fixed names (first
// byte odd). Whatever is accepted must be valid and survive the binary form.
#include "SheetDocument.h"
#include "XlsxImport.h"

#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kNames[] = {
    "_rels/.rels",
    "xl/workbook.xml",
    "xl/_rels/workbook.xml.rels",
    "xl/worksheets/sheet1.xml",
    "xl/styles.xml",
    "xl/sharedStrings.xml",
    "xl/theme/theme1.xml",
    "xl/worksheets/sheet2.xml",
};

QByteArray storedArchive(const QByteArray& input)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = zip_open_from_source(mem, ZIP_TRUNCATE, &ze);
    if (!z) {
        zip_source_free(mem);
        return {};
    }
    zip_source_keep(mem);
    const QList<QByteArray> parts = input.split('\x01');
    std::vector<QByteArray> keep; // the archive reads the bytes when it closes
    keep.reserve(parts.size());
    for (qsizetype i = 0; i < parts.size() && size_t(i) < std::size(kNames); ++i) {
        keep.push_back(parts[i]);
        zip_source_t* src =
            zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        const zip_int64_t at = zip_file_add(z, kNames[i], src, ZIP_FL_OVERWRITE);
        if (at >= 0)
            zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0);
    }
    QByteArray out;
    if (zip_close(z) != 0) {
        zip_discard(z);
    } else if (zip_source_open(mem) == 0) {
        zip_source_seek(mem, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(mem);
        zip_source_seek(mem, 0, SEEK_SET);
        if (size > 0) {
            out.resize(qsizetype(size));
            if (zip_source_read(mem, out.data(), zip_uint64_t(size)) != size)
                out.clear();
        }
        zip_source_close(mem);
    }
    zip_source_free(mem);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray archive = (data[0] & 1) ? storedArchive(rest) : rest;
    zksheet::XlsxLimits limits; // small, so that the bounds are reached too
    limits.maxPartBytes = 4 << 20;
    limits.maxTotalBytes = 8 << 20;
    limits.ratioFloorBytes = 1 << 20;
    limits.maxCells = 100000;
    limits.maxSharedStrings = 100000;
    limits.maxMergesPerSheet = 1000;
    const zksheet::Result<zksheet::XlsxImport> r = zksheet::documentFromXlsx(archive, limits);
    if (!r.ok()) {
        if (r.error.isEmpty())
            std::abort();
        return 0;
    }
    const zksheet::Document& doc = r->document;
    if (const QString why = zksheet::validateDocument(doc); !why.isEmpty()) {
        std::fprintf(stderr, "invalid document: %s\n", qPrintable(why));
        std::abort();
    }
    const zksheet::DocumentResult b = zksheet::readDocument(zksheet::writeDocument(doc));
    if (!b.ok() || !(*b == doc)) {
        std::fprintf(stderr, "binary form: %s\n", qPrintable(b.error));
        std::abort();
    }
    return 0;
}
