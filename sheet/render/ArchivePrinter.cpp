#include "ArchivePrinter.h"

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

struct Outcome
{
    bool ok = false;
    int pages = 0;
    QString reason;
    ArchiveSkipKind kind = ArchiveSkipKind::CannotPrint;
};

// The table as the single export prints it.
Outcome printOne(const QByteArray& bytes, const QString& path, const ArchiveOptions& options)
{
    const DocumentResult doc = readDocument(bytes);
    if (!doc)
        return {false, 0, notDocumentReason(doc.error), ArchiveSkipKind::NotDocument};
    QString error;
    if (!printSheetsToPdf(*doc, {}, path, options.overlay, &error, options.choices, options.pdfa,
                          options.maxPages))
        return {false, 0, QStringLiteral("cannot be printed: %1").arg(error)};
    const int pages = pdfPageCount(path, &error);
    if (pages < 0)
        return {false, 0, QStringLiteral("cannot be printed: %1").arg(error)};
    return {true, pages, {}};
}

// What the workers hand back, under one lock.
struct Finished
{
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Outcome> outcomes; // per table
    int running = 0;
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
    const auto partPath = [&folder](size_t table) {
        return folder.filePath(
            QStringLiteral("%1.pdf").arg(qulonglong(table), 7, 10, QLatin1Char('0')));
    };

    Finished finished;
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
                std::lock_guard lock(finished.mutex);
                if (finished.running >= inFlight)
                    break;
            }
            const size_t table = next++;
            std::optional<QByteArray> bytes = fetch(nodes[tables[table]].objectId);
            if (!bytes) {
                std::lock_guard lock(finished.mutex);
                finished.outcomes[table] = {false, 0, QStringLiteral("it has no stored document"),
                                            ArchiveSkipKind::NoDocument};
                ++finished.done;
                continue;
            }
            {
                std::lock_guard lock(finished.mutex);
                ++finished.running;
            }
            pool.start(
                [&finished, &options, table, path = partPath(table), document = std::move(*bytes)] {
                    Outcome o;
                    try {
                        o = printOne(document, path, options);
                    } catch (const std::exception& e) {
                        o = {false, 0,
                             QStringLiteral("cannot be printed: %1")
                                 .arg(QString::fromLocal8Bit(e.what()))};
                    }
                    std::lock_guard lock(finished.mutex);
                    finished.outcomes[table] = std::move(o);
                    finished.pages += finished.outcomes[table].pages;
                    --finished.running;
                    ++finished.done;
                    finished.changed.notify_all();
                });
        }
        {
            std::unique_lock lock(finished.mutex);
            if (finished.running == 0 && (stop || next == tables.size()))
                break;
            const int seen = finished.done;
            finished.changed.wait_for(lock, std::chrono::milliseconds(100),
                                      [&] { return finished.done != seen; });
        }
        report();
    }
    pool.waitForDone();
    report();
    if (stop) {
        result.stopped = true;
        result.error = QStringLiteral("stopped");
        return result;
    }

    std::vector<QString> parts;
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
    outline.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        outline.push_back({nodes[i].title, nodes[i].depth, partOf[i]});
    AssemblyOptions assembly;
    assembly.pdfa = options.pdfa;
    assembly.title = options.title;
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
