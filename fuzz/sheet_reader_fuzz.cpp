// libFuzzer target of the binary document reader (sheet/core).
// Property: readDocument() never faults; a document it accepts is valid,
// writes and reads back equal, and survives the JSON form unchanged; the
// model's helpers work on it.
#include "SheetDocument.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
[[noreturn]] void failWith(const char* what, const QString& why = {})
{
    std::fprintf(stderr, "sheet_reader_fuzz: %s %s\n", what, qPrintable(why));
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // fromRawData: no copy, so that a read past the end is caught by ASan.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    zksheet::DocumentResult r = zksheet::readDocument(bytes);
    if (!r.ok()) {
        if (r.error.isEmpty())
            failWith("refused without a reason");
        return 0;
    }
    const zksheet::Document& doc = *r;
    if (QString e = zksheet::validateDocument(doc); !e.isEmpty())
        failWith("accepted an invalid document:", e);

    const QByteArray again = zksheet::writeDocument(doc);
    zksheet::DocumentResult r2 = zksheet::readDocument(again);
    if (!r2.ok())
        failWith("re-read of the written document failed:", r2.error);
    if (!(*r2 == doc))
        failWith("re-read document differs");
    if (zksheet::writeDocument(*r2) != again)
        failWith("writer not deterministic");

    zksheet::DocumentResult j = zksheet::documentFromJson(zksheet::documentToJson(doc));
    if (!j.ok())
        failWith("JSON form refused:", j.error);
    if (!(*j == doc))
        failWith("JSON form differs");

    // Helpers on the accepted model.
    for (const zksheet::Sheet& sh : doc.sheets) {
        for (const zksheet::Cell& c : sh.cells)
            if (sh.cellAt(c.col, c.row) != &c)
                failWith("cellAt misses a cell");
        for (const zksheet::Merge& m : sh.merges)
            if (sh.mergeAt(m.col + m.cols - 1, m.row + m.rows - 1) != &m)
                failWith("mergeAt misses a merge");
        const double w = sh.totalWidth(), h = sh.totalHeight();
        if (!(w >= 0) || !(h >= 0))
            failWith("negative extent");
        if (sh.cols > 0 && sh.colAtX(w / 2) < 0)
            failWith("colAtX");
        if (sh.rows > 0 && sh.rowAtY(h / 2) < 0)
            failWith("rowAtY");
        size_t n = 0;
        sh.forEachCellIn(0, 0, sh.cols - 1, sh.rows - 1, [&](const zksheet::Cell&) { ++n; });
        if (n != sh.cells.size())
            failWith("forEachCellIn count");
    }
    return 0;
}
