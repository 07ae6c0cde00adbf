/*
 * Walks a tree of rows depth first, using its own stack of sibling lists. The ids on the current
 * path are kept in step with that stack, which is how a cycle is noticed.
 */
#include "TreeWalk.h"

#include "Command.h"

#include <span>
#include <unordered_map>
#include <vector>

namespace {

struct Frame
{
    std::span<const TTreeNodeRow> children;
    std::size_t next = 0;
    std::int32_t id = 0; // the node whose children these are
};

} // namespace

std::size_t DefaultMaxVisits(const TTreeNodeRows& tree)
{
    // A tree of 1,000 rows may make 1,016,000 visits.
    return tree.Size() * 16 + 1'000'000;
}

void WalkTree(const TTreeNodeRows& tree, const std::function<void(const TreeVisit&)>& visit,
              std::size_t maxVisits)
{
    // Ids on the current path; parent 0 counts as the root's own id.
    std::unordered_map<std::int32_t, int> onPath;
    std::vector<Frame> stack;
    stack.push_back(Frame{tree.Children(0), 0, 0});
    onPath[0] = 1;
    std::size_t visits = 0;

    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.children.size()) {
            // Undoes the entry made when this frame was pushed, so the same id may appear again on
            // another branch.
            if (--onPath[frame.id] == 0)
                onPath.erase(frame.id);
            stack.pop_back();
            continue;
        }
        const TTreeNodeRow& row = frame.children[frame.next++];
        // Counted before the visit, so at most maxVisits rows reach the callback.
        if (++visits > maxVisits)
            throw ToolError("the tree repeats node ids too often to be walked");
        const bool bCycle = onPath.contains(row.ID);
        visit(TreeVisit{row, static_cast<int>(stack.size()) - 1, bCycle});
        if (bCycle)
            continue;
        const auto children = tree.Children(row.ID);
        if (children.empty())
            continue;
        ++onPath[row.ID];
        // The push may move the stack's storage, so frame must not be used after it.
        stack.push_back(Frame{children, 0, row.ID});
    }
}
