// A search over the tables of a volume, or of one branch of its tree: the
// plan (the tables in tree order, and nodes whose names match), then the
// documents read and searched on worker threads, each with a connection of
// its own, the results handed back in tree order whatever the number of
// workers. Memory stays within the documents the workers hold and the
// results waiting for their turn.
#pragma once

#include "search/DocumentSearch.h"
#include "search/TextMatcher.h"

#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class TDataBase;

struct SearchNode
{
    std::int32_t nodeId = 0;
    std::int32_t objectId = 0; // 0: a folder, searched by name only
    QString path;              // the names from the top level down, joined by "/"
    // Its position among its siblings and its ID, level by level from the top.
    std::vector<int> positions;
    std::vector<std::int32_t> ids;
    bool bNameHit = false;
    TextMatch nameMatch; // in the node's own name
};

struct SearchPlan
{
    std::vector<SearchNode> nodes; // in tree order
    std::size_t nTables = 0;
};

// The tables of the whole tree, or of the branch of the first node with ID
// root that a depth-first walk meets (none: no such node), and with names
// set, every node whose name matches. Throws EZKDBError when the tree cannot
// be read.
std::optional<SearchPlan> PlanSearch(const TDataBase& db, std::optional<std::int32_t> root,
                                     const TextMatcher* names);

struct TableResult
{
    std::size_t node = 0; // into SearchPlan::nodes
    std::vector<QString> sheetNames;
    std::vector<CellHit> hits;
    // Hits found beyond the ones listed, when a table had more than were asked for.
    std::size_t nMore = 0;
    // Why the table could not be searched; none when it was.
    std::optional<QString> unreadable;
};

struct SearchRun
{
    int jobs = 1;
    // Hits kept per table at most; the rest are only counted.
    std::size_t maxHitsPerTable = std::size_t(-1);
};

// Searches the plan's tables on run.jobs threads and hands every node's
// result to deliver on the calling thread, in plan order. The workers read
// through db (which the caller leaves alone meanwhile) and connections opened
// from it; each job reads under the budget that an export has. deliver
// returning false, or stop becoming true, ends the search. Throws EZKDBError
// when no second connection can be had.
void RunSearch(const TDataBase& db, const SearchPlan& plan, const TextMatcher& matcher,
               const SearchRun& run, const std::atomic<bool>& stop,
               const std::function<bool(TableResult&&)>& deliver);
