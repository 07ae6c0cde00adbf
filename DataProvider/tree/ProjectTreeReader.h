#pragma once

#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/volume/Unit_DataBase.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// How one volume's project tree is read, and the whole tree once read. Where
// an index serves the query of one parent, nodes are read a level at a time
// as they are opened; where none does, each such query passes over the whole
// table, so the whole tree is read once instead and kept. Expand-all, find
// and the print dialog take the whole tree; it is read on a thread of its
// own, through a connection of its own, so the window can go on meanwhile.
// All calls but RowsRead come from one thread.
class TProjectTreeReader
{
public:
    // What the reader does on this volume, as the volume's indexes decide.
    struct TPlan
    {
        // The whole tree is read when the volume opens, instead of levels.
        bool bWholeAtOpen = false;
        // How the whole tree is read.
        TDataBase::TWholeTreeQuery eWhole = TDataBase::TWholeTreeQuery::Scan;
        // Parents whose children a query of their own puts in order.
        std::vector<std::int32_t> ownOrderParents;
    };

    // What a read on the reader's thread came to.
    enum class TOutcome
    {
        Running,
        Done,    // the whole tree is kept
        Stopped, // stopped before it was read
        Failed,  // FinishRead throws the read's error
    };

    explicit TProjectTreeReader(const TDataBase& db);
    // Stops a read still running and waits for its thread.
    ~TProjectTreeReader();
    TProjectTreeReader(const TProjectTreeReader&) = delete;
    TProjectTreeReader& operator=(const TProjectTreeReader&) = delete;

    // Asked of the volume once, at the first call.
    TPlan Plan() const;
    // The volume it reads.
    const TDataBase& DataBase() const noexcept;

    // The children of one parent, in the order of its query: from the kept
    // whole tree, or by that query.
    std::vector<TTreeNodeRow> Children(std::int32_t parentId) const;
    // The children of several parents, as their queries give them, read now
    // whether or not a whole tree is kept.
    TTreeNodeRows ChildrenOf(std::vector<std::int32_t> parentIds) const;

    // The whole tree as its last read gave it; null when none is kept.
    const TTreeNodeRows* KeptTree() const noexcept;
    // The whole tree, read now on this thread when none is kept.
    const TTreeNodeRows& WholeTree();
    // The next read reads again (the file may have changed since).
    void ForgetWholeTree() noexcept;
    // One use of the whole tree is over: it stays kept only where the levels
    // are read from it (the volume's per-parent queries would each scan).
    void ReleaseWholeTree();

    // Starts reading the whole tree on a thread of its own, unless a read is
    // running or a tree is kept; done is called on that thread as it ends.
    // Throws where no second connection to the same file can be had.
    void StartRead(std::function<void()> done);
    // Whether a read was started and not finished yet.
    bool Reading() const noexcept { return worker.joinable(); }
    // The rows the running read has read so far; from any thread.
    std::uint64_t RowsRead() const noexcept;
    // What the read came to once it has ended: keeps its tree, or rethrows
    // its error (Failed); Running while it goes on.
    TOutcome FinishRead();
    // Stops a running read and waits for its thread; nothing is kept.
    void StopRead() noexcept;

private:
    const TDataBase& rDB;
    std::optional<TTreeNodeRows> kept;
    mutable std::optional<TPlan> plan; // asked of the volume once

    // The read in the background: its connection, its thread and what it gave.
    std::unique_ptr<TDataBase> pReadDB;
    std::unique_ptr<TTreeReadProgress> pProgress;
    std::thread worker;
    std::atomic<bool> bEnded{false};
    std::optional<TTreeNodeRows> read;
    std::exception_ptr error;
    void Join() noexcept;
};
