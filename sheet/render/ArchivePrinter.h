// Many stored tables printed into one PDF with the tree as bookmarks. Each
// table prints exactly as a single table's PDF export prints it (every sheet,
// its own print parameters, or overlay); tables are printed on worker threads
// to files of their own in a private folder, a bounded number at a time, and
// joined in order at the end (PdfAssembly).
#pragma once

#include "ArchiveLayout.h"
#include "PdfAssembly.h"
#include "PrintToPdf.h"
#include "SheetDocument.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace zksheet::render {

// One node of the archive's tree, in preorder (see OutlineEntry). A node with
// objectId > 0 has a table to print; any node may hold others.
struct ArchiveNode
{
    QString title;
    int depth = 0;
    std::int32_t objectId = 0;
};

// The archive layout of a 案卷 around the tables: a cover, the list of its
// files, every page of the files numbered from 1, a closing note, labels
// for every page and bookmarks for the list and the note (ArchiveLayout).
struct ArchiveVolume
{
    ArchiveCover cover;
    bool duplex = false; // even pages numbered in the lower left
    // The depth of the nodes from which on folders are named in the list's
    // paths; those above hold the whole 案卷.
    int pathFrom = 0;
};

struct ArchiveOptions
{
    bool overlay = false;
    PrintChoices choices;                // the run's page set-up, as for one table
    bool pdfa = false;                   // PDF/A-1b tables, joined as AssemblyOptions says
    int threads = 0;                     // 0: one per core
    QString title;                       // document title; see AssemblyOptions
    int maxPages = kDefaultMaxPages;     // per table; a longer one is skipped (0: no limit)
    std::optional<ArchiveVolume> volume; // none: the tables alone
};

struct ArchiveProgress
{
    int tablesDone = 0; // printed or skipped
    int tablesTotal = 0;
    long long pages = 0;
};

enum class ArchiveSkipKind
{
    NoDocument,    // the table has no stored document
    NotDocument,   // what is stored is not a sheet document
    OverPageLimit, // it prints more pages than one table may
    CannotPrint,
};

struct ArchiveSkip
{
    int node = 0; // index into the nodes
    ArchiveSkipKind kind = ArchiveSkipKind::CannotPrint;
    QString reason;
};

struct ArchiveResult
{
    bool written = false; // the output file is complete
    bool stopped = false; // progress asked to stop; nothing was written
    int tablesPrinted = 0;
    int pages = 0;
    int numberedPages = 0;            // the pages of the tables, with an archive layout
    std::vector<ArchiveSkip> skipped; // in tree order
    QString error;                    // why nothing was written
};

// The stored document of a table, read on the calling thread (the volume's
// connection belongs to it); none when it has none.
using FetchDocument = std::function<std::optional<QByteArray>(std::int32_t objectId)>;
// Called on the calling thread as tables finish, and now and then while it
// waits; false stops the archive.
using ArchiveProgressFn = std::function<bool(const ArchiveProgress&)>;

// Writes the archive to `out`. A table that has no document, is not a sheet
// document or fails to print is skipped and listed; the file is still
// written when any page remains. Needs a QGuiApplication for the fonts.
ArchiveResult printArchive(const std::vector<ArchiveNode>& nodes, const FetchDocument& fetch,
                           const QString& out, const ArchiveOptions& options,
                           const ArchiveProgressFn& progress = {});

} // namespace zksheet::render
