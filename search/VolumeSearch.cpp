/*
 * Searches the documents of a volume on several threads and hands back the results in tree order.
 * PlanSearch walks the tree once and lists the nodes of interest; RunSearch starts workers that
 * take these by index and run SearchTable on each, while the calling thread delivers the results
 * in turn. The workers and the calling thread share two counters, a map of finished results and an
 * end flag, all under one mutex. A document that cannot be read becomes a message in its own
 * result and does not end the run.
 */
#include "search/VolumeSearch.h"

#include "BinaryReader.h"
#include "DataProvider/tree/TreeWalk.h"
#include "DataProvider/volume/DocumentReads.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeFormat.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Parent 0 counts as the top level's own id, as in zkvol tree.
const std::int32_t TopLevel[] = {0};

// An engine error is recognised by its type and its text read as UTF-8; the message of any other
// exception is read in the local 8-bit encoding.
QString Describe(const std::exception& e)
{
    if (const auto* engine = dynamic_cast<const EZKDBError*>(&e))
        return QString::fromStdString(engine->Describe());
    return QString::fromLocal8Bit(e.what());
}

// Runs on a worker thread, where an escaping exception would end the process, so failures in
// reading and searching are turned into text in unreadable. A node without a document, planned for
// its name alone, gives an empty result.
TableResult SearchTable(TDocumentReads& reads, const SearchNode& node, std::size_t index,
                        TextMatcher::Scanner& scanner, std::size_t maxHits,
                        const std::atomic<bool>& stop)
{
    TableResult result;
    result.node = index;
    if (node.objectId <= 0)
        return result;
    try {
        QByteArray bytes;
        // The callback sizes bytes as asked and returns a view of it, so the document is stored
        // straight into the array.
        const bool bFound = reads.Read(node.objectId, [&bytes](std::size_t size) {
            bytes.resize(qsizetype(size));
            return std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(bytes.data()), size);
        });
        if (!bFound) {
            result.unreadable = QStringLiteral("it has no stored document");
            return result;
        }
        zksheet::DocumentResult doc = zksheet::readDocument(bytes);
        // Lets go of the raw bytes before the search, when only the parsed document is still
        // needed.
        bytes = QByteArray();
        if (!doc) {
            result.unreadable = zksheet::notDocumentReason(doc.error);
            return result;
        }
        for (const zksheet::Sheet& sheet : doc->sheets)
            result.sheetNames.push_back(sheet.name);
        SearchDocument(
            *doc, scanner,
            [&](CellHit&& hit) {
                // Beyond the limit hits are counted but not stored: with maxHits 100 and 130
                // matches, hits holds 100 and nMore is 30. Returning true keeps the count going to
                // the end of the document.
                if (result.hits.size() < maxHits)
                    result.hits.push_back(std::move(hit));
                else
                    ++result.nMore;
                return true;
            },
            &stop);
    } catch (const std::bad_alloc&) {
        // The whole result is replaced, so sheet names and hits gathered before the failure are
        // dropped.
        result = TableResult{index, {}, {}, 0, QStringLiteral("out of memory")};
    } catch (const std::exception& e) {
        result = TableResult{index, {}, {}, 0, Describe(e)};
    }
    return result;
}

} // namespace

// Gives nullopt when a root is asked for and the walk never meets it; a root whose branch holds
// nothing of interest gives an empty plan instead. The nodes keep the order of the walk, which
// RunSearch later uses as the order of delivery.
std::optional<SearchPlan> PlanSearch(const TDataBase& db, std::optional<std::int32_t> root,
                                     const TextMatcher* names)
{
    const TTreeNodeRows tree = TTreeNodeRows::Load(db, ProjectTreeId);
    SearchPlan plan;
    std::vector<QString> pathNames;
    std::vector<int> positions;
    std::vector<std::int32_t> ids;
    int branchDepth = -1; // depth of the root while inside its branch
    bool bDone = false;
    std::unique_ptr<TextMatcher::Scanner> scanner;
    if (names)
        scanner = std::make_unique<TextMatcher::Scanner>(*names);
    WalkTreeRows(
        tree, 0, TopLevel,
        [&](const TTreeRowVisit& v) {
            // The callback returns nothing and cannot end the walk that way, so the remaining
            // visits just do nothing.
            if (bDone)
                return;
            const std::size_t depth = std::size_t(v.depth);
            // Counts siblings at each depth from 0. Visits at depths 0, 1, 1, 0 give the positions
            // {0}, {0,0}, {0,1} and {1}; cutting the list drops the counts of a branch that has
            // been left.
            if (positions.size() > depth) {
                positions.resize(depth + 1);
                ++positions[depth];
            } else {
                positions.push_back(0);
            }
            ids.resize(depth);
            ids.push_back(v.node.ID);
            pathNames.resize(depth);
            pathNames.push_back(QString::fromUtf8(v.node.NodeName()));
            // Ids, names and positions are updated before this filter, so a node found under a
            // root has the same full path as in a search of the whole tree. The first later node
            // at the root's depth or above marks the end of the branch.
            if (root) {
                if (branchDepth >= 0 && v.depth <= branchDepth) {
                    bDone = true;
                    return;
                }
                if (branchDepth < 0) {
                    if (v.node.ID != *root)
                        return;
                    branchDepth = v.depth;
                }
            }
            TextMatch nameMatch;
            if (scanner)
                nameMatch = scanner->Find(pathNames.back());
            const bool bNameHit = nameMatch.eKind != TextMatch::TKind::None;
            // A node without a document is kept only for its name. A name on which the expression
            // gave up counts as a hit too, so that it is not lost silently.
            if (v.node.ObjectID <= 0 && !bNameHit)
                return;
            SearchNode node;
            node.nodeId = v.node.ID;
            // Negative ids become 0, the value that stands for no document in the rest of the
            // search.
            node.objectId = std::max<std::int32_t>(v.node.ObjectID, 0);
            node.path = pathNames.front();
            for (std::size_t i = 1; i < pathNames.size(); ++i)
                node.path += u'/' + pathNames[i];
            node.positions = positions;
            node.ids = ids;
            node.bNameHit = bNameHit;
            node.nameMatch = nameMatch;
            if (node.objectId > 0)
                ++plan.nTables;
            plan.nodes.push_back(std::move(node));
        },
        DefaultMaxVisits(tree));
    if (root && branchDepth < 0)
        return std::nullopt;
    return plan;
}

// Returns once all results are delivered, deliver returns false or stop is set, and in each case
// after the workers have been joined. deliver runs on the calling thread, so it needs no locking
// against itself.
void RunSearch(const TDataBase& db, const SearchPlan& plan, const TextMatcher& matcher,
               const SearchRun& run, const std::atomic<bool>& stop,
               const std::function<bool(TableResult&&)>& deliver)
{
    const std::size_t count = plan.nodes.size();
    // No more workers than nodes, but at least one: 8 jobs for 3 nodes give 3, and an empty plan
    // gives 1.
    const int jobs = std::max(1, std::min(run.jobs, int(std::max<std::size_t>(count, 1))));
    // Worker 0 reads through db itself; the others through connections of
    // their own, opened here, on the thread that owns db.
    std::vector<std::unique_ptr<TDataBase>> others;
    for (int i = 1; i < jobs; ++i) {
        std::unique_ptr<TDataBase> other = db.OpenAnother();
        if (!other)
            throw EZKDBError(TZKDBErrorKind::CannotOpen, "Could not open volume",
                             "no second connection to the volume");
        others.push_back(std::move(other));
    }

    // Results wait for their turn within a window, so that a slow table holds
    // back at most this many others.
    const std::size_t window = std::size_t(2 * jobs + 2);
    std::mutex mutex;
    std::condition_variable workAllowed, resultReady;
    std::size_t nextToTake = 0, nextToDeliver = 0;
    std::map<std::size_t, TableResult> ready;
    bool bEnd = false;

    // Each worker builds its own reader and scanner, because both are used without a lock while
    // the plan and the matcher are only read.
    const auto work = [&](const TDataBase& connection) {
        TDocumentReads reads(connection);
        TextMatcher::Scanner scanner(matcher);
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock lock(mutex);
                // With 2 jobs the window is 6, so while result 5 is due, indexes up to 10 may be
                // taken. The result that is due always lies inside the window, so waiting workers
                // cannot block it.
                workAllowed.wait(lock, [&] {
                    return bEnd || nextToTake >= count || nextToTake < nextToDeliver + window;
                });
                if (bEnd || nextToTake >= count)
                    return;
                // Taking the index under the lock gives each node to exactly one worker.
                index = nextToTake++;
            }
            TableResult result = stop.load() ? TableResult{index, {}, {}, 0, std::nullopt}
                                             : SearchTable(reads, plan.nodes[index], index, scanner,
                                                           run.maxHitsPerTable, stop);
            {
                std::lock_guard lock(mutex);
                ready.emplace(index, std::move(result));
            }
            // Only the delivering thread waits for results, so waking one is enough.
            resultReady.notify_one();
        }
    };

    std::vector<std::thread> threads;
    // Setting bEnd under the lock keeps a worker from missing the wake-up between its test and its
    // wait. The join must come before this function's locals go away, since the workers refer to
    // them.
    const auto finish = [&] {
        {
            std::lock_guard lock(mutex);
            bEnd = true;
        }
        workAllowed.notify_all();
        for (std::thread& t : threads)
            t.join();
    };
    try {
        threads.emplace_back(work, std::cref(db));
        for (const auto& other : others)
            threads.emplace_back(work, std::cref(*other));
        while (nextToDeliver < count) {
            std::optional<TableResult> result;
            {
                std::unique_lock lock(mutex);
                // The stop flag is looked at even while nothing arrives.
                while (!ready.contains(nextToDeliver) && !stop.load())
                    resultReady.wait_for(lock, std::chrono::milliseconds(10));
                // On a stop, results that are ready but not yet delivered are dropped.
                if (stop.load())
                    break;
                auto it = ready.find(nextToDeliver);
                result = std::move(it->second);
                ready.erase(it);
                ++nextToDeliver;
            }
            // Delivery moved the window forward, which may allow several workers to go on. The
            // lock is already released, so a slow deliver does not keep them from storing results.
            workAllowed.notify_all();
            if (!deliver(std::move(*result)))
                break;
        }
    } catch (...) {
        // Also covers a failure to start a later thread: destroying a std::thread that was never
        // joined would terminate the program.
        finish();
        throw;
    }
    // After an early end, workers finish the table they are on and take no other.
    finish();
}
