/*
 * Prints tables in parallel into part files, then joins those files in tree order. The calling
 * thread fetches documents, queues jobs and reports progress, while pool threads run printOne and
 * store an Outcome at the table's own index. They share one Finished object, whose mutex guards
 * the outcomes and the counters. Joining starts after the pool is idle, so from there the outcomes
 * are read without the lock. When a volume is asked for, writeVolumeParts turns the outcomes into
 * cover, list, note and number pages, and the indices of the table parts shift to make room.
 */
#include "ArchivePrinter.h"

#include "ArchivePages.h"
#include "BinaryReader.h"
#include "PrintToPdf.h"
#include "SheetDocument.h"

#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace zksheet::render {

namespace {

// The result of one table, filled in once by a worker, or by the calling thread when there is no
// document. The kind and the reason count only when ok is false; a printed table carries the
// default kind.
struct Outcome
{
    bool ok = false;
    int pages = 0;
    QString reason;
    ArchiveSkipKind kind = ArchiveSkipKind::CannotPrint;
    std::vector<PrintedPageArea> areas; // per page printed
};

// The table as the single export prints it.
Outcome printOne(const QByteArray& bytes, const QString& path, const ArchiveOptions& options)
{
    const DocumentResult doc = readDocument(bytes);
    if (!doc)
        return {false, 0, notDocumentReason(doc.error), ArchiveSkipKind::NotDocument, {}};
    QString error;
    PdfPrintReport report;
    if (!printSheetsToPdf(*doc, {}, path, options.overlay, &error, options.choices, options.pdfa,
                          options.maxPages, &report))
        return {false,
                0,
                QStringLiteral("cannot be printed: %1").arg(error),
                report.overPageLimit ? ArchiveSkipKind::OverPageLimit
                                     : ArchiveSkipKind::CannotPrint,
                {}};
    // The count is taken before the page areas are moved out of the report.
    const int pages = int(report.pages.size());
    return {true, pages, {}, ArchiveSkipKind::CannotPrint, std::move(report.pages)};
}

// The 备注 of a table left out.
QString skipNote(ArchiveSkipKind kind)
{
    switch (kind) {
    case ArchiveSkipKind::OverPageLimit:
        return archiveOverLimitNote();
    case ArchiveSkipKind::NoDocument:
        return QStringLiteral("已略去：没有存储的文档");
    case ArchiveSkipKind::NotDocument:
        return QStringLiteral("已略去：不是表格文档");
    case ArchiveSkipKind::CannotPrint:
        break;
    }
    return QStringLiteral("已略去：无法打印");
}

// A path of folders named in the list: at most this many at each end, the
// middle of a deeper one given as "…", so that a chain of a million folders
// gives a line, not megabytes.
constexpr int kPathEnds = 8;

// The 案卷's own pages around the printed tables, written as PDF parts into
// `folder`; false with a reason.
struct VolumeParts
{
    QString cover, list, note, numbers;
    int listPages = 0;
    int numbered = 0;
    std::vector<PageLabelRange> labels;
};

// Walks the nodes and the tables together: both are in preorder, so one index into the tables is
// enough. It builds the list entries and the run of page areas, has them laid out, and writes four
// PDFs into the folder. The volume option must be set, since it is dereferenced at once.
bool writeVolumeParts(const std::vector<ArchiveNode>& nodes, const std::vector<size_t>& tables,
                      const std::vector<Outcome>& outcomes, const ArchiveOptions& options,
                      const QTemporaryDir& folder, VolumeParts* parts, QString* error)
{
    const ArchiveVolume& volume = *options.volume;
    std::vector<ArchiveFile> files;
    files.reserve(tables.size());
    std::vector<PrintedPageArea> numbered;
    std::vector<size_t> path; // node indices of the folders above the node in hand
    size_t next = 0;          // the next table
    for (size_t i = 0; i < nodes.size() && next < tables.size(); ++i) {
        const size_t depth = size_t(std::max(0, nodes[i].depth));
        // Cuts the stack back to the ancestors of this node. With depths 0, 1, 2, 1 the fourth
        // node finds three entries, drops two and keeps the root.
        while (path.size() > depth)
            path.pop_back();
        if (tables[next] == i) {
            const Outcome& o = outcomes[next++];
            ArchiveFile file;
            file.name = nodes[i].title;
            const size_t from = std::min(path.size(), size_t(std::max(0, volume.pathFrom)));
            for (size_t k = from; k < path.size(); ++k) {
                // With 20 folders from index 0, the first eight are named, index 8 gives the "…",
                // and k is set to 11 so that the loop goes on at 12 and names the last eight. A
                // path of 16 or fewer is given in full.
                if (path.size() - from > 2 * kPathEnds && k == from + kPathEnds) {
                    file.folders << QStringLiteral("…");
                    k = path.size() - kPathEnds - 1;
                    continue;
                }
                file.folders << nodes[path[k]].title;
            }
            if (o.ok) {
                // Page numbers run on through the files. After 5 numbered pages a table of 3 pages
                // gets 6 to 8; a skipped table takes no numbers and gets a note instead.
                file.firstPage = int(numbered.size()) + 1;
                numbered.insert(numbered.end(), o.areas.begin(), o.areas.end());
                file.lastPage = int(numbered.size());
            } else {
                file.note = skipNote(o.kind);
            }
            files.push_back(std::move(file));
        }
        path.push_back(i);
    }
    const ArchiveVolumePages pages =
        layoutArchiveVolume(volume.cover, files, numbered, volume.duplex);
    // One overlay page per table page, on the same paper and holding just its number. Both lists
    // are read with the same index, so the layout must give one number for each area passed in.
    std::vector<LayoutPage> stamps;
    stamps.reserve(numbered.size());
    for (size_t n = 0; n < numbered.size(); ++n)
        stamps.push_back({numbered[n].paper, {pages.numbers[n]}, {}});
    parts->cover = folder.filePath(QStringLiteral("cover.pdf"));
    parts->list = folder.filePath(QStringLiteral("list.pdf"));
    parts->note = folder.filePath(QStringLiteral("note.pdf"));
    parts->numbers = folder.filePath(QStringLiteral("numbers.pdf"));
    parts->listPages = int(pages.list.size());
    parts->numbered = int(numbered.size());
    parts->labels = pages.labels;
    // The chain ends at the first part that fails, which leaves that part's reason in error. An
    // empty page list counts as a failure in writeLayoutPdf.
    return writeLayoutPdf({pages.cover}, parts->cover, options.pdfa, options.title, error) &&
           writeLayoutPdf(pages.list, parts->list, options.pdfa, options.title, error) &&
           writeLayoutPdf({pages.note}, parts->note, options.pdfa, options.title, error) &&
           writeLayoutPdf(stamps, parts->numbers, options.pdfa, options.title, error);
}

// What the workers hand back, under one lock.
struct Finished
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Outcome> outcomes; // per table
    // Jobs given to the pool and not yet finished, including those still waiting for a thread.
    int running = 0;
    // Also counts tables that had no document and so never became a job.
    int done = 0;
    long long pages = 0;
};

} // namespace

ArchiveResult printArchive(const std::vector<ArchiveNode>& nodes, const FetchDocument& fetch,
                           const QString& out, const ArchiveOptions& options,
                           const ArchiveProgressFn& progress)
{
    ArchiveResult result;
    std::vector<size_t> tables; // node indices
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i].objectId > 0)
            tables.push_back(i);
    if (tables.empty()) {
        result.error = QStringLiteral("there is no table to print");
        return result;
    }
    QTemporaryDir folder;
    if (!folder.isValid()) {
        result.error =
            QStringLiteral("cannot make a temporary folder: %1").arg(folder.errorString());
        return result;
    }
    // Names a part by its place among the tables, not by node index: table 12 is 0000012.pdf. Jobs
    // and the joining step both use this, so they agree on the name.
    const auto partPath = [&folder](size_t table) {
        return folder.filePath(
            QStringLiteral("%1.pdf").arg(qulonglong(table), 7, 10, QLatin1Char('0')));
    };

    Finished finished;
    // Sized before the first job starts, so the vector does not reallocate while workers store
    // results in it.
    finished.outcomes.resize(tables.size());
    std::vector<bool> printed(tables.size(), false);
    // Declared after what the jobs use, so that it waits for them before those go.
    QThreadPool pool;
    const int threads = options.threads > 0 ? options.threads : QThread::idealThreadCount();
    pool.setMaxThreadCount(std::max(1, threads));
    // Enough queued that no worker idles while the next document is read,
    // few enough that memory stays bounded.
    const int inFlight = 2 * pool.maxThreadCount();

    ArchiveProgress shown{0, int(tables.size()), 0};
    bool stop = false;
    const auto report = [&] {
        {
            // The counters are copied under the lock and the callback is called after it is
            // released, so a slow callback does not hold up the workers.
            std::lock_guard lock(finished.mutex);
            shown.tablesDone = finished.done;
            shown.pages = finished.pages;
        }
        if (progress && !progress(shown))
            stop = true;
    };

    size_t next = 0;
    for (;;) {
        while (!stop && next < tables.size()) {
            {
                // With four threads up to eight jobs may be out. At the limit this leaves the
                // inner loop alone, and the wait below lets some finish.
                std::lock_guard lock(finished.mutex);
                if (finished.running >= inFlight)
                    break;
            }
            const size_t table = next++;
            std::optional<QByteArray> bytes = fetch(nodes[tables[table]].objectId);
            if (!bytes) {
                std::lock_guard lock(finished.mutex);
                finished.outcomes[table] = {false,
                                            0,
                                            QStringLiteral("it has no stored document"),
                                            ArchiveSkipKind::NoDocument,
                                            {}};
                ++finished.done;
                continue;
            }
            {
                // Raised before the job is started. Otherwise a quick job could lower the count
                // first, and the loop might see zero while work was still out.
                std::lock_guard lock(finished.mutex);
                ++finished.running;
            }
            pool.start(
                [&finished, &options, table, path = partPath(table), document = std::move(*bytes)] {
                    Outcome o;
                    // An exception leaving the job would end the process, so a standard one
                    // becomes a skipped table, and the counters below are still updated.
                    try {
                        o = printOne(document, path, options);
                    } catch (const std::exception& e) {
                        o = {false,
                             0,
                             QStringLiteral("cannot be printed: %1")
                                 .arg(QString::fromLocal8Bit(e.what())),
                             ArchiveSkipKind::CannotPrint,
                             {}};
                    }
                    std::lock_guard lock(finished.mutex);
                    finished.outcomes[table] = std::move(o);
                    // Read from the stored outcome, because o has just been moved from.
                    finished.pages += finished.outcomes[table].pages;
                    --finished.running;
                    ++finished.done;
                    finished.changed.notify_all();
                });
        }
        {
            std::unique_lock lock(finished.mutex);
            // Stopping ends the queueing but not the jobs already handed over; the loop stays
            // until they have finished.
            if (finished.running == 0 && (stop || next == tables.size()))
                break;
            const int seen = finished.done;
            // Wakes when a table finishes, or after 100 ms at the latest, so that progress is
            // asked regularly even during one long table and a stop is noticed.
            finished.changed.wait_for(lock, std::chrono::milliseconds(100),
                                      [&] { return finished.done != seen; });
        }
        report();
    }
    pool.waitForDone();
    // Gives the final counts. A false answer here still stops the archive, before anything is
    // joined.
    report();
    if (stop) {
        result.stopped = true;
        result.error = QStringLiteral("stopped");
        return result;
    }

    std::vector<QString> parts;
    // For each node, the index of its part, or -1 for a folder or a skipped table. Going through
    // the tables by index restores tree order, whatever order the jobs finished in.
    std::vector<int> partOf(nodes.size(), -1);
    for (size_t t = 0; t < tables.size(); ++t) {
        const Outcome& o = finished.outcomes[t];
        if (o.ok) {
            partOf[tables[t]] = int(parts.size());
            parts.push_back(partPath(t));
            ++result.tablesPrinted;
        } else {
            result.skipped.push_back({int(tables[t]), o.kind, o.reason});
        }
    }
    if (parts.empty()) {
        result.error = QStringLiteral("no table could be printed");
        return result;
    }
    std::vector<OutlineEntry> outline;
    outline.reserve(nodes.size() + 2);
    AssemblyOptions assembly;
    assembly.pdfa = options.pdfa;
    assembly.title = options.title;
    // Before the tables: the cover and the list; after them: the note.
    int before = 0;
    if (options.volume) {
        VolumeParts volume;
        QString error;
        if (!writeVolumeParts(nodes, tables, finished.outcomes, options, folder, &volume, &error)) {
            result.error = error;
            return result;
        }
        // The cover and the list become parts 0 and 1, so the first printed table moves from 0 to
        // 2; adding "before" to partOf makes up for that below.
        parts.insert(parts.begin(), {volume.cover, volume.list});
        parts.push_back(volume.note);
        before = 2;
        outline.push_back({QStringLiteral("卷内目录"), 0, 1});
        assembly.pageLabels = volume.labels;
        assembly.stampFile = volume.numbers;
        // Page indices in the joined file count from 0, and the 1 stands for the cover. With two
        // list pages the first number goes onto page index 3.
        for (int page = 0; page < volume.numbered; ++page)
            assembly.stampOnto.push_back(1 + volume.listPages + page);
        result.numberedPages = volume.numbered;
    }
    // Nodes without a part stay in the outline with -1, so the tree keeps its shape.
    for (size_t i = 0; i < nodes.size(); ++i)
        outline.push_back(
            {nodes[i].title, nodes[i].depth, partOf[i] < 0 ? -1 : partOf[i] + before});
    if (options.volume)
        outline.push_back({QStringLiteral("卷内备考表"), 0, int(parts.size()) - 1});
    const AssemblyResult joined = assemblePdf(parts, outline, out, assembly);
    if (!joined.ok) {
        result.error = joined.error;
        return result;
    }
    result.written = true;
    result.pages = joined.pages;
    return result;
}

} // namespace zksheet::render
