#include "DataProvider/tree/TreeWalk.h"
#include "DataProvider/connection/ZkdbError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Link
{
    std::int32_t id;
    std::int32_t parent;
};

TTreeNodeRows Tree(const std::vector<Link>& links)
{
    std::vector<TTreeNodeRow> rows;
    for (const Link& l : links)
        rows.push_back(TTreeNodeRow{l.id, l.parent, 1, 1, "n" + std::to_string(l.id), 0});
    return TTreeNodeRows(std::move(rows));
}

// "depth:id" per visit, with "!" after a node that closes a cycle.
std::string Walk(const TTreeNodeRows& tree, std::vector<std::int32_t> idsAbove)
{
    std::string out;
    WalkTreeRows(
        tree, 0, idsAbove,
        [&](const TTreeRowVisit& v) {
            out +=
                std::to_string(v.depth) + ":" + std::to_string(v.node.ID) + (v.bCycle ? "! " : " ");
        },
        DefaultMaxVisits(tree));
    return out;
}

TEST(TreeWalkTest, VisitsEachNodeBeforeItsChildrenAndEndsOnCycles)
{
    struct Case
    {
        const char* name;
        std::vector<Link> links;
        std::vector<std::int32_t> idsAbove;
        std::string expected;
        bool bRepeatsParentIds;
    };
    const Case cases[] = {
        {"children in row order",
         {{1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 3}},
         {},
         "0:1 1:3 2:5 1:4 0:2 ",
         false},
        {"parent not in the tree", {{1, 0}, {2, 99}}, {}, "0:1 ", false},
        {"id again below itself", {{1, 0}, {2, 1}, {1, 2}}, {}, "0:1 1:2 2:1! ", true},
        // A top-level node 0 is its own parent: with the top level's own id on
        // the path it closes a cycle at once, without it it opens once more.
        {"node 0, root on the path", {{0, 0}, {1, 0}}, {0}, "0:0! 0:1 ", false},
        {"node 0, root not on the path", {{0, 0}, {1, 0}}, {}, "0:0 1:0! 1:1 0:1 ", false},
        // The top level's id below the top level: the top level once more.
        {"top level again further down",
         {{0, 5}, {5, 0}, {7, 0}, {8, 7}},
         {},
         "0:5 1:0 2:5! 2:7 3:8 0:7 1:8 ",
         false},
        {"repeated id without children",
         {{1, 0}, {2, 0}, {3, 1}, {3, 2}},
         {},
         "0:1 1:3 0:2 1:3 ",
         false},
        {"repeated id with children",
         {{1, 0}, {2, 0}, {2, 1}, {3, 2}},
         {},
         "0:1 1:2 2:3 0:2 1:3 ",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TTreeNodeRows tree = Tree(c.links);
        const std::string walk = Walk(tree, c.idsAbove);
        EXPECT_EQ(walk, c.expected);
        EXPECT_EQ(tree.RepeatsParentIds(), c.bRepeatsParentIds);
        // Without repeated parent ids no row is visited more than twice.
        if (!c.bRepeatsParentIds) {
            EXPECT_LE(static_cast<std::size_t>(std::count(walk.begin(), walk.end(), ' ')),
                      2 * tree.Size());
        }
    }
}

TEST(TreeWalkTest, DeepChainNeedsNoRecursion)
{
    std::vector<Link> links;
    constexpr int Depth = 200'000;
    for (int id = 1; id <= Depth; ++id)
        links.push_back({id, id - 1});
    const TTreeNodeRows tree = Tree(links);
    int deepest = -1;
    WalkTreeRows(
        tree, 0, {}, [&](const TTreeRowVisit& v) { deepest = std::max(deepest, v.depth); },
        DefaultMaxVisits(tree));
    EXPECT_EQ(deepest, Depth - 1);
}

// Every level repeats the ids of the next one twice, so the walk doubles at
// each level: it must stop at the bound instead of running for ever.
TEST(TreeWalkTest, RepeatedIdsStopAtTheBound)
{
    std::vector<Link> links;
    for (int level = 1; level <= 40; ++level) {
        links.push_back({level, level - 1});
        links.push_back({level, level - 1});
    }
    const TTreeNodeRows tree = Tree(links);
    EXPECT_TRUE(tree.RepeatsParentIds());
    std::size_t visits = 0;
    EXPECT_THROW(WalkTreeRows(
                     tree, 0, {}, [&](const TTreeRowVisit&) { ++visits; }, 1000),
                 EZKDBError);
    EXPECT_EQ(visits, 1000u);
}

} // namespace
