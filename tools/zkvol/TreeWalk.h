#pragma once

#include "TreeNodeRows.h"

#include <cstddef>
#include <functional>

// Visits a tree depth first, each node before its children, from the top
// level (parent 0). A node whose ID is already on its own ancestor path is
// visited with bCycle set and not descended into. Iterative, so that a deep
// chain cannot exhaust the stack. Throws ToolError when node ids repeat so
// often that the walk would visit more than maxVisits nodes.
struct TreeVisit
{
    const TTreeNodeRow& row;
    int depth;
    bool bCycle;
};

void WalkTree(const TTreeNodeRows& tree, const std::function<void(const TreeVisit&)>& visit,
              std::size_t maxVisits);

// A bound that a tree with distinct ids never reaches.
std::size_t DefaultMaxVisits(const TTreeNodeRows& tree);
