// The whole tree read while the window goes on: the status bar counts its
// rows, Esc or closing the volume stops it, and a file replaced since the
// volume opened fails the read without changing the window.
#include "DataProvider/connection/ZkdbError.h"
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/WholeTreeRead.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;

namespace {

// n nodes: ten folders at the top, the others spread under earlier nodes.
VolumeSpec LargeTree(int n, bool bIndex)
{
    VolumeSpec spec;
    spec.bIndex = bIndex;
    spec.images = {{1, PngBytes(Qt::gray)}};
    spec.nodes.reserve(static_cast<std::size_t>(n));
    for (int id = 1; id <= n; ++id)
        spec.nodes.push_back(
            {id, id <= 10 ? 0 : (id * 7919) % (id - 1) + 1, 1, 1, "节点 " + std::to_string(id), 0});
    return spec;
}

class TreeRead : public ::testing::Test
{
protected:
    TempFolder tmp;
};

} // namespace

// Stopped by Esc or by closing the volume, while the volume opens (no index:
// the whole tree is read at open) or while expand-all waits for it: nothing
// of the read is shown, the status bar counted while it lasted, and the
// window reads the tree in full when asked again.
TEST_F(TreeRead, StoppedByEscOrByClosingTheVolume)
{
    constexpr int Nodes = 60'000;
    struct Case
    {
        const char* name;
        bool bIndex;
        bool bClose; // else Esc
    };
    const Case cases[] = {
        {"Esc during expand-all", true, false},
        {"closing during expand-all", true, true},
        {"Esc during the open", false, false},
        {"closing during the open", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file =
            tmp / (std::string(c.bIndex ? "indexed" : "plain") + ".zkv4");
        if (!std::filesystem::exists(file))
            WriteVolume(file, LargeTree(Nodes, c.bIndex));
        Viewer v;
        if (c.bIndex)
            v.Open(file);
        const std::string before = TreeSnapshot(*v.form);

        bool bWasReading = false;
        QString status;
        QTimer::singleShot(0, [&] {
            bWasReading = Named<TWholeTreeRead>(*v.form, "tree_read")->Waiting();
            status = Named<QLabel>(*v.form, "spanel_msg")->text();
            if (c.bClose)
                v.form->menu_coseClick();
            else
                QTest::keyClick(v.Tree(), Qt::Key_Escape);
        });
        if (c.bIndex)
            v.form->menu_expand_allClick();
        else
            v.Open(file);

        EXPECT_TRUE(bWasReading);
        EXPECT_TRUE(status.startsWith(QStringLiteral("正在读取组卷树…"))) << status.toStdString();
        EXPECT_FALSE(Named<TWholeTreeRead>(*v.form, "tree_read")->Waiting());
        // Esc during expand-all keeps the volume as it was; closing closes it,
        // and an open stopped either way leaves nothing open.
        const bool bStillOpen = c.bIndex && !c.bClose;
        EXPECT_EQ(v.dataModule.pDataBase != nullptr, bStillOpen);
        EXPECT_EQ(TreeSnapshot(*v.form), bStillOpen ? before : std::string());

        if (!bStillOpen)
            v.Open(file);
        v.form->menu_expand_allClick();
        EXPECT_EQ(v.Model().NodeCount(), static_cast<std::size_t>(Nodes));
        EXPECT_FALSE(v.Model().HasUnreadNodes());
    }
}

// Another volume put in the file's place after the open: the whole tree is
// not read from it, the command fails with an error, and the window shows
// the tree it showed.
TEST_F(TreeRead, VolumeReplacedSinceTheOpenFailsTheReadCleanly)
{
    const std::filesystem::path file = tmp / "sample.zkv4";
    const std::filesystem::path other = tmp / "other.zkv4";
    WriteVolume(file, SampleVolume());
    WriteVolume(other, LargeTree(50, true));
    Viewer v;
    v.Open(file);
    const std::string before = TreeSnapshot(*v.form);
    std::filesystem::rename(other, file);
    EXPECT_THROW(v.form->menu_expand_allClick(), EZKDBError);
    EXPECT_EQ(TreeSnapshot(*v.form), before);
    EXPECT_FALSE(Named<TWholeTreeRead>(*v.form, "tree_read")->Waiting());
}
