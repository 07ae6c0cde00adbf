// Depth-first walks over a project tree, each node before its children, that
// end whatever the parent links say: a node whose ID is already on its own
// ancestor path is visited with bCycle set and not descended into. Iterative,
// so that a deep chain cannot exhaust the stack. Repeated ids can make a walk
// far longer than the tree has rows; a walk that would visit more than
// maxVisits nodes throws EZKDBError instead.
#pragma once

#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/tree/TreeNodeRows.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

template <class Node> struct TTreeVisit
{
    Node node;
    int depth; // 0 for the top level
    bool bCycle;
};

inline constexpr std::size_t UnboundedVisits = std::numeric_limits<std::size_t>::max();

// The walk over any kind of node. top: the top-level nodes; childrenOf(node):
// the children of a visited node that is not a cycle, asked for only after its
// visit, so that the visit may make them; idOf(node): its ID. idsAbove count
// as on the path before the walk starts. A visit that returns false ends the walk.
template <class Node, class Range, class ChildrenOf, class IdOf, class Visit>
void WalkPreorder(Range top, ChildrenOf&& childrenOf, IdOf&& idOf, Visit&& visit,
                  std::span<const std::int32_t> idsAbove, std::size_t maxVisits)
{
    struct Frame
    {
        Range children;
        std::size_t next = 0;
        std::optional<std::int32_t> id; // the node whose children these are
    };
    std::unordered_map<std::int32_t, int> onPath;
    for (const std::int32_t id : idsAbove)
        ++onPath[id];
    std::vector<Frame> stack;
    stack.push_back(Frame{std::move(top), 0, std::nullopt});
    std::size_t visits = 0;

    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == std::size(frame.children)) {
            if (frame.id && --onPath[*frame.id] == 0)
                onPath.erase(*frame.id);
            stack.pop_back();
            continue;
        }
        Node node = frame.children[frame.next++];
        if (++visits > maxVisits)
            throw EZKDBError("the tree repeats node ids too often to be walked");
        const std::int32_t id = idOf(node);
        const bool bCycle = onPath.contains(id);
        const TTreeVisit<Node> step{node, static_cast<int>(stack.size()) - 1, bCycle};
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, const TTreeVisit<Node>&>, bool>) {
            if (!visit(step))
                return;
        } else {
            visit(step);
        }
        if (bCycle)
            continue;
        Range children = childrenOf(node);
        if (std::size(children) == 0)
            continue;
        ++onPath[id];
        stack.push_back(Frame{std::move(children), 0, id});
    }
}

using TTreeRowVisit = TTreeVisit<const TTreeNodeEntry&>;

// The walk over whole-tree rows, from the children of parentId.
void WalkTreeRows(const TTreeNodeRows& tree, std::int32_t parentId,
                  std::span<const std::int32_t> idsAbove,
                  const std::function<void(const TTreeRowVisit&)>& visit, std::size_t maxVisits);

// A bound that a walk over a tree with distinct ids never reaches.
std::size_t DefaultMaxVisits(const TTreeNodeRows& tree);
