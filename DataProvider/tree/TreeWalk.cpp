/*
 * Runs the generic preorder walk over a grouped tree's rows.
 */
#include "DataProvider/tree/TreeWalk.h"

std::size_t DefaultMaxVisits(const TTreeNodeRows& tree)
{
    // 1,000 rows allow 1,016,000 visits.
    return tree.Size() * 16 + 1'000'000;
}

void WalkTreeRows(const TTreeNodeRows& tree, std::int32_t parentId,
                  std::span<const std::int32_t> idsAbove,
                  const std::function<void(const TTreeRowVisit&)>& visit, std::size_t maxVisits)
{
    // Nodes stay references into the tree, because ChildrenOf finds a row's stored slot by its
    // address and would hash a copy's ID again.
    WalkPreorder<const TTreeNodeEntry&>(
        tree.Children(parentId), [&](const TTreeNodeEntry& row) { return tree.ChildrenOf(row); },
        [](const TTreeNodeEntry& row) { return row.ID; }, visit, idsAbove, maxVisits);
}
