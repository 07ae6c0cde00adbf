// Several PDF files joined into one, in order, with an outline (bookmarks)
// over their pages. The PDF writer makes no outlines; the parts are read with
// qpdf and written out object by object as they are read.
#pragma once

#include "PageLabels.h"

#include <QString>

#include <vector>

namespace zksheet::render {

// One bookmark, in preorder: each entry before the entries below it, which
// follow with depth + 1. part: the index of the file it points at the first
// page of, or -1 for an entry that only holds others (it then points at the
// first page below it). An entry with no page at or below it is left out.
struct OutlineEntry
{
    QString title;
    int depth = 0;
    int part = -1;
};

struct AssemblyOptions
{
    // Keep the PDF/A identification of the parts: their metadata stream,
    // document information and output intent are carried over from the
    // first part, and the file is written as PDF 1.4 without object streams.
    bool pdfa = false;
    // The document title (information dictionary); not used with pdfa, whose
    // title must match the carried-over metadata.
    QString title;
    // The pages' labels, ranges in order of their first page; none: no labels.
    std::vector<PageLabelRange> pageLabels;
    // A PDF whose pages are drawn over pages of the joined file: its page k
    // over the joined page stampOnto[k] (from 0, increasing). Its pages have
    // the paper of the pages they go onto.
    QString stampFile;
    std::vector<int> stampOnto;
};

struct AssemblyResult
{
    bool ok = false;
    int pages = 0;
    QString error;
};

// The page count of a PDF file; -1 when it cannot be read.
int pdfPageCount(const QString& path, QString* error = nullptr);

// Writes `parts` one after the other to `out`, with `outline` as its
// bookmarks. One part is read at a time and written out before the next, so
// memory holds one part, never the whole document: any number of parts and
// pages can be joined. On failure no file is left at `out`.
AssemblyResult assemblePdf(const std::vector<QString>& parts,
                           const std::vector<OutlineEntry>& outline, const QString& out,
                           const AssemblyOptions& options = {});

} // namespace zksheet::render
