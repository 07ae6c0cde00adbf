/*
 * Finds a node by name in one depth-first walk that numbers the nodes as it goes. The callback
 * keeps the current path in `here`, compares it with `from` and remembers at most two hits:
 * `beyond` in the wanted direction and `wrapped` for going round the end. Returning false ends the
 * walk early.
 */
#include "app/tree/TreeFind.h"

#include "DataProvider/tree/TreeWalk.h"

namespace {

bool NameHas(std::string_view name, const QString& text)
{
    return QString::fromUtf8(name).contains(text, Qt::CaseInsensitive);
}

} // namespace

std::optional<TNodePath> FindNodeByName(const TTreeNodeRows& tree, const QString& text,
                                        const std::vector<int>& from, bool forward)
{
    if (text.isEmpty())
        return std::nullopt;
    TNodePath here;
    // Going forward: the first hit after from, else the first of all.
    // Going back: the last hit before from, else the last of all.
    std::optional<TNodePath> beyond;
    std::optional<TNodePath> wrapped;
    WalkPreorder<const TTreeNodeEntry&>(
        tree.Children(0), [&tree](const TTreeNodeEntry& row) { return tree.ChildrenOf(row); },
        [](const TTreeNodeEntry& row) { return row.ID; },
        [&](const TTreeRowVisit& v) -> bool {
            const auto depth = static_cast<std::size_t>(v.depth);
            // A path at least this deep means a sibling follows: {0,2,1} and then depth 1 gives
            // {0,3}. Otherwise the node is a first child, and {0,3} grows to {0,3,0}.
            if (here.positions.size() > depth) {
                here.positions.resize(depth + 1);
                here.ids.resize(depth + 1);
                ++here.positions[depth];
            } else {
                here.positions.push_back(0);
                here.ids.push_back(0);
            }
            here.ids[depth] = v.node.ID;
            // Vectors compare element by element and a prefix is smaller, so {0} < {0,2} < {1}
            // matches the walk's order. The node at `from` is neither after nor before, so it can
            // only be found as `wrapped`.
            const bool bAfter = from < here.positions;
            const bool bBefore = here.positions < from;
            // Going back, the walk has passed from and has its answer.
            if (!forward && !bBefore && beyond)
                return false;
            if (!NameHas(v.node.NodeName(), text))
                return true;
            if (forward) {
                if (bAfter) {
                    beyond = here;
                    return false;
                }
                if (!wrapped)
                    wrapped = here;
            } else {
                if (bBefore)
                    beyond = here;
                // Overwritten at each hit, so it ends as the last one in the tree.
                wrapped = here;
            }
            return true;
        },
        {}, DefaultMaxVisits(tree));
    return beyond ? beyond : wrapped;
}
