// Finding project-tree nodes by name over the whole tree, read in one query,
// so that a node no one has opened the way to yet is found too.
#pragma once

#include "DataProvider/tree/TreeNodeRows.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Where a node sits: its position among its parent's children, level by level
// from the top (the order of the tree's depth-first walk is the order of these
// lists), and the ID of each node on the way, to check the way against the
// nodes the window shows.
struct TNodePath
{
    std::vector<int> positions;
    std::vector<std::int32_t> ids;
};

// The first node after `from` (before it, going back) in depth-first order,
// each node before its children, whose name contains text, ignoring case. The
// search goes round the tree once and ends at `from` itself; an empty `from`
// is before the first node. None for an empty text or when no name has it.
// Parent links that loop are not followed round (the shared tree walk).
std::optional<TNodePath> FindNodeByName(const TTreeNodeRows& tree, const QString& text,
                                        const std::vector<int>& from, bool forward);
