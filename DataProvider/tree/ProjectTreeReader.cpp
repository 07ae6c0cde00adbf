/*
 * Reads the project tree either level by level through the caller's database or whole, on the
 * calling thread or on a worker with its own connection. A background read goes from StartRead to
 * FinishRead, which the owner calls until it no longer answers Running, and only then becomes the
 * kept tree. Once a tree is kept, Children answers from it without a query.
 */
#include "DataProvider/tree/ProjectTreeReader.h"

#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/VolumeFormat.h"

#include <chrono>
#include <system_error>
#include <utility>

TProjectTreeReader::TProjectTreeReader(const TDataBase& db) : rDB(db) {}

const TDataBase& TProjectTreeReader::DataBase() const noexcept
{
    return rDB;
}

TProjectTreeReader::~TProjectTreeReader()
{
    StopRead();
}

TProjectTreeReader::TPlan TProjectTreeReader::Plan() const
{
    // Asked of the database once, then cached for the reader's lifetime.
    if (!plan) {
        TPlan asked;
        asked.eWhole = rDB.WholeTreeQuery(ProjectTreeId);
        // Each level's read would pass over the whole table anyway: one pass
        // gives every level.
        asked.bWholeAtOpen = asked.eWhole == TDataBase::TWholeTreeQuery::Scan;
        asked.ownOrderParents = rDB.SpecialParents();
        plan = std::move(asked);
    }
    return *plan;
}

std::vector<TTreeNodeRow> TProjectTreeReader::Children(std::int32_t parentId) const
{
    if (kept)
        return RowsOf(kept->Children(parentId));
    const auto table = rDB.GetTreeNodes(ProjectTreeId, parentId);
    return ReadTreeNodeRows(*table);
}

TTreeNodeRows TProjectTreeReader::ChildrenOf(std::vector<std::int32_t> parentIds) const
{
    return TTreeNodeRows::LoadChildren(rDB, ProjectTreeId, std::move(parentIds));
}

const TTreeNodeRows* TProjectTreeReader::KeptTree() const noexcept
{
    return kept ? &*kept : nullptr;
}

const TTreeNodeRows& TProjectTreeReader::WholeTree()
{
    // A background read still under way is stopped and its rows dropped, then the tree is loaded
    // here, blocking the caller.
    if (!kept) {
        StopRead();
        kept.emplace(TTreeNodeRows::Load(rDB, ProjectTreeId));
    }
    return *kept;
}

void TProjectTreeReader::ForgetWholeTree() noexcept
{
    kept.reset();
}

void TProjectTreeReader::ReleaseWholeTree()
{
    // Under a plan that reads everything at open, the tree stays.
    if (!Plan().bWholeAtOpen)
        ForgetWholeTree();
}

void TProjectTreeReader::StartRead(std::function<void()> done)
{
    if (kept || Reading())
        return;
    pReadDB = rDB.OpenAnother();
    if (!pReadDB)
        throw EZKDBError(TZKDBErrorKind::Other, "Could not read the project tree",
                         "the volume file was replaced or removed since it was opened");
    pProgress = std::make_unique<TTreeReadProgress>();
    bEnded.store(false);
    read.reset();
    error = nullptr;
    // The worker touches read and error without a lock; the owner leaves both alone until bEnded
    // is true and the thread is joined.
    worker = std::thread([this, done = std::move(done)] {
        try {
            read.emplace(TTreeNodeRows::Load(*pReadDB, ProjectTreeId, pProgress.get()));
        } catch (...) {
            error = std::current_exception();
        }
        // Set before done runs, so an owner woken by done finds the read ended. As done runs on
        // the worker, it must not call FinishRead itself, which would join the thread with itself.
        bEnded.store(true);
        if (done)
            done();
    });
}

std::uint64_t TProjectTreeReader::RowsRead() const noexcept
{
    return pProgress ? pProgress->Rows() : 0;
}

TProjectTreeReader::TOutcome TProjectTreeReader::FinishRead()
{
    if (!Reading())
        return kept ? TOutcome::Done : TOutcome::Stopped;
    if (!bEnded.load())
        return TOutcome::Running;
    Join();
    const bool bStopped = pProgress->Stopped();
    std::exception_ptr failure = std::exchange(error, nullptr);
    std::optional<TTreeNodeRows> tree = std::exchange(read, std::nullopt);
    pReadDB.reset();
    pProgress.reset();
    // Tested before the failure, so an error from a read told to stop is dropped, not thrown.
    if (bStopped)
        return TOutcome::Stopped;
    if (failure)
        std::rethrow_exception(failure);
    kept = std::move(tree);
    return TOutcome::Done;
}

void TProjectTreeReader::StopRead() noexcept
{
    if (!Reading())
        return;
    pProgress->Stop();
    // An interrupt that falls between two of the read's queries is lost: it
    // is repeated until the thread has ended.
    while (!bEnded.load()) {
        pReadDB->DB().Interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Join();
    read.reset();
    error = nullptr;
    pReadDB.reset();
    pProgress.reset();
}

void TProjectTreeReader::Join() noexcept
{
    if (worker.joinable())
        worker.join();
}
