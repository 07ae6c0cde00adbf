// A search over a volume's tables: tree order whatever the number of
// threads, a damaged table or one without a document among sound ones,
// node names, the branch of a node, and an early end.
#include "search/VolumeSearch.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeKey.h"
#include "TempFolder.h"
#include "VolumeFixture.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace zktest;

namespace {

// Searches a small volume, written anew for each test, and compares what is delivered line by line
// and in order. CsvDocument makes the bytes of a sound table, Volume sets such tables beside an
// unreadable one and one without a document, and SetUp writes them to a file. Search then opens
// the file, plans the nodes, runs the given number of jobs and turns each TableResult into text. A
// result names its node by an index into the plan, so the plan has to outlive the run.
QByteArray CsvDocument(const char* csv)
{
    const zksheet::DocumentResult doc =
        zksheet::documentFromCsv(QByteArray(csv), QStringLiteral("记录"));
    EXPECT_TRUE(doc.ok()) << csv;
    return zksheet::writeDocument(*doc);
}

// Each node begins with its number and its parent's, 0 at the top, and ends with the number of its
// object, 0 for a folder. Object 4 is sound but holds no match, so its table shows by its name
// alone.
VolumeSpec Volume()
{
    VolumeSpec v;
    v.nodes = {
        {1, 0, 1, 1, "甲卷", 0},   {2, 1, 2, 3, "钢筋检验批", 1}, {3, 1, 2, 3, "损坏表", 2},
        {4, 1, 2, 3, "混凝土", 3}, {5, 0, 1, 1, "乙卷", 0},       {6, 5, 2, 3, "不合格汇总", 4},
        {7, 5, 2, 3, "缺文档", 5},
    };
    v.objects = {
        {1, CsvDocument("批次,结论\n1,合格\n2,不合格\n")},
        {2, QByteArray("not a sheet document at all")},
        {3, CsvDocument("结论\n不合格\n")},
        {4, CsvDocument("无\n")},
        {5, std::nullopt},
    };
    return v;
}

class VolumeSearch : public ::testing::Test
{
protected:
    void SetUp() override { WriteVolume(file, Volume()); }

    // One line per delivered result: hits as "path|sheet!cell", a name hit as
    // "path|name", an unreadable table as "path|unreadable".
    QStringList Search(const QString& pattern, int jobs, std::optional<std::int32_t> root,
                       bool names, int stopAfter = -1)
    {
        const VolumeKey key = VolumeKey::FromText(TestKey, "test key");
        TDataBase db(file.string(), &key);
        SearchOptions options;
        options.pattern = pattern;
        const TextMatcher matcher(options);
        const std::optional<SearchPlan> plan = PlanSearch(db, root, names ? &matcher : nullptr);
        if (!plan)
            return {QStringLiteral("no such node")};
        QStringList lines;
        SearchRun run;
        run.jobs = jobs;
        const std::atomic<bool> stop = false;
        int delivered = 0;
        RunSearch(db, *plan, matcher, run, stop, [&](TableResult&& result) {
            const SearchNode& node = plan->nodes[result.node];
            if (node.bNameHit)
                lines << node.path + QStringLiteral("|name");
            if (result.unreadable)
                lines << node.path + QStringLiteral("|unreadable");
            for (const CellHit& hit : result.hits)
                lines << node.path + u'|' + result.sheetNames[std::size_t(hit.sheet)] + u'!' +
                             CellName(hit.col, hit.row);
            // Counting starts at 1, so the default of -1 is not reached and the run goes to its
            // end; with 1 the first delivery already answers false.
            return ++delivered != stopAfter;
        });
        return lines;
    }

    TempFolder tmp;
    // Has to stay below tmp: members are initialised in the order of their declaration.
    std::filesystem::path file = tmp / "search.zkv4";
};

TEST_F(VolumeSearch, TreeOrderWithUnreadableTablesAmongSoundOnes)
{
    const QStringList expected = {
        "甲卷/钢筋检验批|记录!B3", "甲卷/损坏表|unreadable", "甲卷/混凝土|记录!A2",
        "乙卷/不合格汇总|name",    "乙卷/缺文档|unreadable",
    };
    for (const int jobs : {1, 2, 5})
        EXPECT_EQ(Search(QStringLiteral("不合格"), jobs, std::nullopt, true), expected) << jobs;
    // Without names the folder-free name hit goes; tables are searched all the same.
    EXPECT_EQ(Search(QStringLiteral("不合格"), 2, std::nullopt, false),
              (QStringList{"甲卷/钢筋检验批|记录!B3", "甲卷/损坏表|unreadable",
                           "甲卷/混凝土|记录!A2", "乙卷/缺文档|unreadable"}));
}

TEST_F(VolumeSearch, BranchOfANodeAndANodeThatIsNotThere)
{
    EXPECT_EQ(Search(QStringLiteral("不合格"), 2, 5, true),
              (QStringList{"乙卷/不合格汇总|name", "乙卷/缺文档|unreadable"}));
    // Node 4 is a single table, so the branch takes in the node it starts from. 合格 matches inside
    // 不合格.
    EXPECT_EQ(Search(QStringLiteral("合格"), 1, 4, false), QStringList{"甲卷/混凝土|记录!A2"});
    EXPECT_EQ(Search(QStringLiteral("不合格"), 2, 99, true), QStringList{"no such node"});
}

TEST_F(VolumeSearch, ADeliveryThatSaysNoEndsTheSearch)
{
    // The limit counts tables, not hits: both hits of the first table come in its one result, and
    // nothing follows although three jobs run.
    EXPECT_EQ(Search(QStringLiteral("合格"), 3, std::nullopt, false, 1),
              (QStringList{"甲卷/钢筋检验批|记录!B2", "甲卷/钢筋检验批|记录!B3"}));
}

} // namespace
