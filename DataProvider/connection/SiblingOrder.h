#pragma once

#include <string>

class TZKDB;

// How one query over a whole tree can give each parent's children in the
// order that the per-parent query gives them. Neither query asks for an
// order, so that order is whatever the engine's plan for the per-parent query
// yields: the table's own order for a scan, or the order of the index it
// looks up.
struct TWholeTreeOrder
{
    enum class TKind
    {
        Table,     // read the table itself, in its own order, through no index
        Index,     // read in the order of the index that the per-parent query uses
        PerParent, // no single query is known to match: read parent by parent
    };
    TKind eKind = TKind::PerParent;
    // For Index: ORDER BY terms that spell the index's whole order.
    std::string strOrderBy;
};

// Looks at the engine's plan for perParentSql, a query of one parent's
// children from table, without running it; its parent must be one that the
// plan does not depend on. Reads only the engine's parsed
// schema: nothing of the volume's own SQL is compiled or run.
TWholeTreeOrder FindWholeTreeOrder(const TZKDB& db, const std::string& perParentSql,
                                   const std::string& table);
