// Hostile volumes opened from the menu: rows that share one stored value and
// something that is not a journal beside the volume. Each gives the error box
// naming its cause; the volume open before stays, and the file is unchanged.
#include "FileBytes.h"
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "VolumeCrafting.h"

#include <QAction>
#include <QLabel>
#include <QStringList>
#include <QTest>

#include <gtest/gtest.h>
#include <page_reads.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

using namespace apptest;
using namespace zktest;

// Drives the menu's open command through four bad volumes in turn, with a good volume already open
// in a fresh viewer each time. A case pairs a function that makes the file with the words its
// cause must begin with. The loop notes the file's bytes, the tree text and the database pointer
// before the command runs, and compares them again afterwards. The answers for the file dialog and
// the error box have to be set up first, because both appear while the command is running.
TEST(HostileVolume, OpeningOneShowsItsCauseAndKeepsThePreviousVolume)
{
    TempFolder tmp;
    const std::filesystem::path good = tmp / "good.zkv4";
    WriteVolume(good, SampleVolume());

    struct Case
    {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        QString cause; // how the cause begins
    };
    const Case cases[] = {
        {"pictures",
         [](const std::filesystem::path& p) {
             // Read row by row, 2000 rows of one 8 MiB picture come to 16000 MiB, though the value
             // is stored once.
             WriteSharedPicturesVolume(p, 2000, 8 * 1024 * 1024, TestKey);
         },
         QStringLiteral(ZKDB_READS_MESSAGE)},
        {"names",
         [](const std::filesystem::path& p) {
             WriteSharedNamesVolume(p, 20000, 60 * 1024, TestKey);
         },
         QStringLiteral(ZKDB_READS_MESSAGE)},
        {"fifo",
         [](const std::filesystem::path& p) {
             WriteVolume(p, SampleVolume());
             // Opening a FIFO for reading normally blocks until a writer comes, so a viewer that
             // simply opened this one would hang here.
             ASSERT_EQ(mkfifo((p.string() + "-journal").c_str(), 0600), 0);
         },
         QStringLiteral("a file that is not a journal lies beside the volume: ")},
        {"folder",
         [](const std::filesystem::path& p) {
             WriteVolume(p, SampleVolume());
             std::filesystem::create_directory(p.string() + "-journal");
         },
         QStringLiteral("a file that is not a journal lies beside the volume: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = tmp / (std::string(c.name) + ".zkv4");
        c.make(file);
        const auto bytes = ReadFile(file);

        Viewer v;
        v.Open(good);
        // An expanded branch sets this tree apart from a freshly loaded one, so a silent reload
        // would show in the snapshot.
        v.SetExpanded(v.Node({"一号楼"}), true);
        const std::string tree = TreeSnapshot(*v.form);
        const TDataBase* db = v.dataModule.pDataBase.get();

        SeenBox seen;
        auto box = CatchMessageBox(seen);
        auto answer = AnswerFileDialog(file);
        RunAsEvent(*v.form, [&] { Named<QAction>(*v.form, "menu_open")->trigger(); });
        // The result is dropped because the next line asserts the same flag; a timeout fails
        // there.
        static_cast<void>(QTest::qWaitFor([&] { return box->bAnswered; }, 60000));
        ASSERT_TRUE(box->bAnswered);
        EXPECT_EQ(seen.message, QStringLiteral("Error executing SQL"));
        EXPECT_TRUE(seen.informative.split(u'\n').value(1).startsWith(c.cause))
            << seen.informative.toStdString();

        EXPECT_EQ(TreeSnapshot(*v.form), tree);
        EXPECT_EQ(v.dataModule.pDataBase.get(), db);
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
                  QStringLiteral("当前打开组卷：good.zkv4"));
        EXPECT_EQ(ReadFile(file), bytes);
    }
}
