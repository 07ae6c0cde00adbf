// Opening and closing volumes: the open dialog, replacing and closing, and the
// error box for files that cannot be read.
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/display/WelcomePanel.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/TreeNodeData.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>
#include <vector>

using namespace apptest;
using namespace zktest;

namespace {

// Takes viewers through opening, replacing, cancelling and closing volumes, and judges the result
// by what can be seen from outside: the tree as text, the status labels, the calls recorded at the
// sheet control and the database pointer. The fixture writes two different volumes into a
// temporary folder, and StateOf packs the visible state into one value that can be compared before
// and after. Dialogs are modal, so a test sets up the answer first, triggers the open inside
// RunAsEvent, and reads what the answer noted once that returns. The error tests walk tables of
// cases with a new viewer for each case, so no case inherits state from the one before.
std::string ReadFile(const std::filesystem::path& file)
{
    // Binary mode keeps the bytes as stored, which the before-and-after comparisons need; a file
    // that cannot be opened gives an empty string.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One top folder with one sheet below it, unlike anything in SampleVolume, so a replaced tree
// cannot be mistaken for the first. The numbers refer to each other: node 2 has node 1 as its
// parent and uses image 1 and object 1, so an id changed in one list must be changed in the
// others.
VolumeSpec SmallVolume()
{
    VolumeSpec v;
    v.images = {{1, PngBytes(Qt::gray)}};
    v.nodes = {{1, 0, 1, 1, "乙卷", 0}, {2, 1, 2, 1, "记录", 1}};
    v.objects = {{1, SheetDocument({QStringLiteral("记录")})}};
    return v;
}

class OpenClose : public ::testing::Test
{
protected:
    // Both files are written anew for every test, so a test may copy or read them without regard
    // to the others.
    void SetUp() override
    {
        WriteVolume(first, SampleVolume());
        WriteVolume(second, SmallVolume());
    }

    // Everything a failed or cancelled open must leave alone.
    struct State
    {
        std::string tree;
        // Compared by address: the same database object must still be there, not merely one opened
        // on the same file.
        const TDataBase* db;
        QString project;
        // An equal count means that the control was sent no recorded call in between, not even one
        // that leaves the same picture.
        std::size_t controlCalls;
        bool bCellShown;
        bool operator==(const State&) const = default;
    };
    // The values are listed in the order in which State declares its members; a new member has to
    // be added at the same place in both. The defaulted comparison then takes it in by itself.
    static State StateOf(const Viewer& v)
    {
        return {TreeSnapshot(*v.form), v.dataModule.pDataBase.get(),
                Named<QLabel>(*v.form, "spanel_project")->text(), v.recorder->calls.size(),
                v.form->Control().IsVisible()};
    }

    // Opens first, opens a branch and shows a table, so there is state to keep.
    void OpenAndShow(Viewer& v)
    {
        v.Open(first);
        v.SetExpanded(v.Node({"一号楼"}), true);
        v.DoubleClick({"一号楼", "基础", "开工报告"});
        // Checks the starting point, since a test that finds the control unchanged proves little
        // if no table was showing. A failure here ends this helper and not the calling test.
        ASSERT_TRUE(v.form->Control().IsVisible());
    }

    // Must stay above the two paths: members are initialised in the order of declaration, and both
    // paths are built from it.
    TempFolder tmp;
    std::filesystem::path first = tmp / "甲.zkv4";
    std::filesystem::path second = tmp / "b.zkv4";
};

} // namespace

TEST_F(OpenClose, DialogOpensTheChosenFileAndRemembersItsFolder)
{
    // A second temporary folder serves as home, apart from the one holding the volumes, so the
    // default start folder and the remembered one cannot be confused.
    TempFolder home;
    std::filesystem::create_directory(home / "Documents");
    const ScopedEnv homeEnv("HOME", home.Path().c_str());
    // Qt looks for user-dirs.dirs in the config folder. Pointing it at the empty home keeps the
    // tester's own desktop settings out, and the default name Documents applies.
    const ScopedEnv configEnv("XDG_CONFIG_HOME", home.Path().c_str());
    const ScopedEnv folderEnv(TFormMain::OpenFolderEnv, nullptr);
    Viewer v;
    QString start;
    auto answer = AnswerFileDialog(first, &start);
    RunAsEvent(*v.form, [&] { v.form->menu_openClick(); });
    ASSERT_TRUE(answer->bAnswered);
    EXPECT_EQ(start, QString::fromStdString((home / "Documents").string()));

    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
              QStringLiteral("当前打开组卷：甲.zkv4"));
    // The top level and its children are read, nothing deeper: each node
    // shows an expand button exactly when it has children.
    EXPECT_EQ(TreeSnapshot(*v.form), "一号楼 img=0 closed id=1 parent=0 type=1 image=1 object=0\n"
                                     "  基础 img=0 closed id=3 parent=1 type=1 image=1 object=0\n"
                                     "  空目录 img=0 closed id=4 parent=1 type=1 image=1 object=0\n"
                                     "竣工资料 img=0 closed id=2 parent=0 type=1 image=1 object=0\n"
                                     "  0 img=2 closed id=7 parent=2 type=2 image=3 object=3\n"
                                     "  封面 img=2 closed id=8 parent=2 type=2 image=3 object=4\n"
                                     "顶层空 img=0 closed id=9 parent=0 type=1 image=1 object=0\n"
                                     "三页表 img=2 closed id=10 parent=0 type=2 image=3 object=5\n"
                                     "坏图 img=3 closed id=12 parent=0 type=2 image=4 object=0\n"
                                     "大图 img=6 closed id=13 parent=0 type=2 image=7 object=0\n"
                                     "两页表 img=2 closed id=14 parent=0 type=2 image=3 object=6\n"
                                     "负号 img=2 closed id=15 parent=0 type=2 image=3 object=-1\n"
                                     "无图 img=-1 closed id=16 parent=0 type=2 image=0 object=0\n");
    // The children of the top rows are real rows by now, so no top row may still hold a
    // placeholder, and none counts as expanded before the user opens it.
    for (int i = 0; i < v.Tree()->model()->rowCount(); ++i) {
        const auto data = NodeData(v.Tree()->model()->index(i, 0));
        EXPECT_FALSE(data->bHasPlaceholder || data->bExpandedOnce) << data->NodeName;
    }
    EXPECT_EQ(v.form->focusWidget(), v.Tree());

    // The next time the dialog starts where the last file was chosen, also
    // after the volume was closed.
    auto cancel = AnswerFileDialog({}, &start);
    // The empty path makes the helper cancel the dialog, but the folder it started in is still
    // noted.
    RunAsEvent(*v.form, [&] { v.form->menu_openClick(); });
    EXPECT_EQ(start, QString::fromStdString(tmp.Path().string()));
    v.form->menu_coseClick();
    auto again = AnswerFileDialog({}, &start);
    RunAsEvent(*v.form, [&] { v.form->menu_openClick(); });
    // The cancelled dialog before this one did not disturb the remembered folder either.
    EXPECT_EQ(start, QString::fromStdString(tmp.Path().string()));
}

// The cases fix the order of choice: the environment's folder if it exists, else the documents
// folder if it exists, else home. In "given folder missing", demo is named but not made, so the
// dialog starts in Documents. In "named documents folder missing", the desktop names 文档, which is
// not there; the start is then home, even though a folder called Documents exists.
TEST(OpenDialog, StartsInTheDocumentsFolderUntilAVolumeIsChosen)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> folders; // made under home
        const char* userDirs;             // user-dirs.dirs, or null for none
        const char* given;                // the environment's folder under home, or null
        const char* start;                // expected, under home ("" for home itself)
    };
    const Case cases[] = {
        {"default documents folder", {"Documents"}, nullptr, nullptr, "Documents"},
        {"the desktop's own name",
         {"文档", "Documents"},
         "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n",
         nullptr,
         "文档"},
        {"no documents folder", {}, nullptr, nullptr, ""},
        {"named documents folder missing",
         {"Documents"},
         "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n",
         nullptr,
         ""},
        {"folder given", {"Documents", "demo"}, nullptr, "demo", "demo"},
        {"given folder missing", {"Documents"}, nullptr, "demo", "Documents"},
    };
    for (const Case& c : cases) {
        TempFolder home;
        for (const char* folder : c.folders)
            std::filesystem::create_directory(home / folder);
        // The stream is a temporary, closed at the end of the statement, so the text is on disk
        // before the viewer looks for it. It goes straight into home because XDG_CONFIG_HOME
        // points there.
        if (c.userDirs)
            std::ofstream(home / "user-dirs.dirs") << c.userDirs;
        // Held in a named string so that the pointer passed to folderEnv stays valid for the whole
        // pass.
        const std::string given = c.given ? (home / c.given).string() : std::string();
        const ScopedEnv homeEnv("HOME", home.Path().c_str());
        const ScopedEnv configEnv("XDG_CONFIG_HOME", home.Path().c_str());
        const ScopedEnv folderEnv(TFormMain::OpenFolderEnv, c.given ? given.c_str() : nullptr);
        Viewer v;
        QString start;
        auto cancel = AnswerFileDialog({}, &start);
        RunAsEvent(*v.form, [&] { v.form->menu_openClick(); });
        ASSERT_TRUE(cancel->bAnswered) << c.what;
        // filePath with an empty name gives the folder itself, which is how "" comes to mean home.
        EXPECT_EQ(start, QDir(QString::fromStdString(home.Path().string())).filePath(c.start))
            << c.what;
    }
}

TEST_F(OpenClose, EnterOnTheCompletionListLeavesNoListBehind)
{
    Viewer v;
    v.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(v.form.get()));
    // bTyping guards against re-entry: the waits inside the watcher run the event loop, and the
    // watcher can be called again for the same dialog while the first call is still typing.
    bool bTyping = false, bListShown = false;
    // Typed as a user types the whole path, then Enter on the list that the
    // name field offers.
    ModalWatcher answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog || bTyping)
            return false;
        bTyping = true;
        // These children exist in Qt's own file dialog and not in a native one. If either is
        // missing, the typing is skipped and the dialog is rejected below.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* files = dialog->findChild<QFileSystemModel*>();
        // The list offers what the dialog has read of the folder, which it
        // reads in the background. All waits stay well inside RunAsEvent's.
        const QString folder = QString::fromStdString(tmp.Path().string());
        dialog->setDirectory(folder);
        // At least two rows are awaited because the fixture put two volumes in this folder. The
        // three waits add up to 8 seconds at most.
        if (name && files && QTest::qWaitForWindowActive(dialog, 2000) &&
            QTest::qWaitFor([&] { return files->rowCount(files->index(folder)) >= 2; }, 3000)) {
            QTest::keyClicks(name, QString::fromStdString(second.string()));
            bListShown =
                QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 3000);
        }
        // Without a list the dialog must still be closed, or the modal loop would go on; the
        // assertion after RunAsEvent then reports the missing list.
        if (bListShown)
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
        else
            dialog->reject();
        return true;
    });
    RunAsEvent(*v.form, [&] { v.form->menu_openClick(); });
    ASSERT_TRUE(bListShown);
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
              QStringLiteral("当前打开组卷：b.zkv4"));
    // Gives pending events a moment to run, so that a popup which closes or reappears late is
    // judged in its final state.
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Qt lists hidden top-level widgets too, so a window other than the form counts as left open
    // when it is visible.
    for (QWidget* window : QApplication::topLevelWidgets())
        EXPECT_TRUE(window == v.form.get() || !window->isVisible())
            << window->metaObject()->className() << " left open";
}

TEST_F(OpenClose, CancelKeepsEverything)
{
    Viewer v;
    OpenAndShow(v);
    const State before = StateOf(v);
    auto cancel = AnswerFileDialog({});
    RunAsEvent(*v.form, [&] { v.form->menu_openClick(); });
    ASSERT_TRUE(cancel->bAnswered);
    // The recorded call count is part of the state, so a cancel that cleared the sheet and drew it
    // again would fail here too.
    EXPECT_EQ(StateOf(v), before);
}

TEST_F(OpenClose, SecondOpenReplacesTheFirst)
{
    Viewer v;
    OpenAndShow(v);
    // Marks where the calls for the first volume end; what follows belongs to the second open.
    const std::size_t mark = v.recorder->calls.size();
    v.Open(second);

    // A viewer that has seen nothing but the second volume supplies the expected tree, so any row
    // or expansion left over from the first shows as a difference.
    Viewer fresh;
    fresh.Open(second);
    EXPECT_EQ(TreeSnapshot(*v.form), TreeSnapshot(*fresh.form));
    const std::vector<std::string> closing(v.recorder->calls.begin() + static_cast<long>(mark),
                                           v.recorder->calls.begin() + static_cast<long>(mark) + 3);
    // The old sheet goes before the control is hidden. The second number of DeleteSheet follows
    // the total just asked for: 1 with a table showing here, 0 in the test with nothing open.
    EXPECT_EQ(closing,
              (std::vector<std::string>{"GetTotalSheets()", "DeleteSheet(0,1)", "SetVisible(0)"}));
    EXPECT_FALSE(v.form->Control().IsVisible());
    EXPECT_FALSE(Named<TWelcomePanel>(*v.form, "panelHome")->isHidden());
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
              QStringLiteral("当前打开组卷：b.zkv4"));
}

TEST_F(OpenClose, CloseCommandWithNothingOpen)
{
    Viewer v;
    // Both labels get some text first; otherwise finding them empty afterwards would prove
    // nothing.
    Named<QLabel>(*v.form, "spanel_project")->setText(QStringLiteral("x"));
    Named<QLabel>(*v.form, "spanel_msg")->setText(QStringLiteral("y"));
    // Drops the calls made while the viewer was set up, so that index 1 below is the second call
    // of the close command.
    v.recorder->calls.clear();
    v.form->menu_coseClick();
    EXPECT_TRUE(Named<QLabel>(*v.form, "spanel_project")->text().isEmpty());
    EXPECT_TRUE(Named<QLabel>(*v.form, "spanel_msg")->text().isEmpty());
    // Fatal on purpose, since the next check indexes the list.
    ASSERT_GE(v.recorder->calls.size(), 2u);
    EXPECT_EQ(v.recorder->calls[1], "DeleteSheet(0,0)");
    EXPECT_EQ(v.dataModule.pDataBase, nullptr);
    EXPECT_FALSE(Named<TWelcomePanel>(*v.form, "panelHome")->isHidden());
}

// Closing the window leaves the form object in place, so its tree, control and labels can be
// examined the same way after both kinds of close.
TEST_F(OpenClose, CloseCommandAndWindowCloseLetTheVolumeGo)
{
    for (const bool bWindow : {false, true}) {
        Viewer v;
        OpenAndShow(v);
        if (bWindow)
            v.form->close();
        else
            v.form->menu_coseClick();
        EXPECT_EQ(v.dataModule.pDataBase, nullptr) << bWindow;
        EXPECT_EQ(v.Tree()->model()->rowCount(), 0);
        EXPECT_FALSE(v.form->Control().IsVisible());
        EXPECT_FALSE(Named<TWelcomePanel>(*v.form, "panelHome")->isHidden());
        // Only the close command empties the panels.
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text().isEmpty(), !bWindow);
    }
}

TEST_F(OpenClose, ReadingNeverChangesTheFile)
{
    const std::string before = ReadFile(first);
    {
        // The inner scope destroys the viewer before the comparison, so a write made during
        // closing or destruction would be noticed as well.
        Viewer v;
        OpenAndShow(v);
        // Expanding everything and showing a further table makes the viewer read much more of the
        // file than opening alone does.
        v.form->menu_expand_allClick();
        v.DoubleClick({"三页表"});
        v.form->menu_coseClick();
    }
    EXPECT_EQ(ReadFile(first), before);
    // SQLite keeps its rollback journal under this name beside the database while it writes; one
    // left here would point to a write.
    EXPECT_FALSE(std::filesystem::exists(tmp / "甲.zkv4-journal"));
}

TEST_F(OpenClose, UnreadableFilesShowTheErrorBoxAndChangeNothing)
{
    const std::filesystem::path wrongKey = tmp / "wrong-key.zkv4";
    WriteVolume(wrongKey, SmallVolume(), "another-key-0001");
    const std::filesystem::path foreign = tmp / "notes.zkv4";
    // The expected cause names the size, so this text and the number go together: seven Chinese
    // characters of three bytes each are 21, and the rest with its newline is 53, 74 in all.
    std::ofstream(foreign)
        << "这不是组卷文件, just some text that is long enough to be a header.\n";
    // Text of whole pages may be a volume under another key.
    const std::filesystem::path pages = tmp / "pages.zkv4";
    // Two pages of 1024 bytes, long enough to get past the check that turns the 74-byte file away,
    // so the engine itself has to refuse it.
    std::ofstream(pages) << std::string(2048, 'x');
    const std::filesystem::path picture = tmp / "照片.zkv4";
    {
        const Bytes png = PngBytes(Qt::red, 64, 64);
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    const std::filesystem::path empty = tmp / "empty.zkv4";
    // The braces matter: with parentheses this would declare a second variable called empty
    // instead of creating the file.
    std::ofstream{empty};
    // A plain database is told by its header, whatever follows it.
    const std::filesystem::path plain = tmp / "plain.zkv4";
    {
        std::string page(1024, '\0');
        // The length is given because the header's 16th byte is a zero. Without it the string
        // would end after 15 characters and the replacement would shrink the page to 1023 bytes,
        // less than a page.
        page.replace(0, 16, std::string("SQLite format 3\0", 16));
        std::ofstream(plain, std::ios::binary) << page;
    }
    // Every page but the first overwritten: the header reads, the tables do not.
    const std::filesystem::path damaged = tmp / "damaged.zkv4";
    WriteVolume(damaged, SampleVolume());
    {
        std::string bytes = ReadFile(damaged);
        // Makes sure that there is more than one page after the first to overwrite.
        ASSERT_GT(bytes.size(), 2048u);
        std::fill(bytes.begin() + 1024, bytes.end(), '\x5a');
        std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
    }

    // A tree that is a view would run the volume's own SQL.
    const std::filesystem::path view = tmp / "view.zkv4";
    WriteVolume(view, SampleVolume());
    // A SELECT on treenode returns the same rows as before, so the contents cannot give the view
    // away; what kind of object it is must be checked.
    ExecOnVolume(view, "ALTER TABLE treenode RENAME TO nodes;"
                       "CREATE VIEW treenode AS SELECT * FROM nodes;");

    struct Case
    {
        std::filesystem::path file;
        QString message;
        QString cause;
        QString hint;
    };
    const QString notDatabase = QStringLiteral("file is encrypted or is not a database");
    const QString wrongKeyHint = QStringLiteral("密钥不对，或者文件不是组卷文件");
    // The first two cases share cause and hint because a volume under another key looks like noise
    // to the engine, just as arbitrary text does. The damaged volume differs: its first page still
    // fits the key, so the engine gets as far as finding the tables broken.
    const Case cases[] = {
        {wrongKey, "Error executing SQL", notDatabase, wrongKeyHint},
        {pages, "Error executing SQL", notDatabase, wrongKeyHint},
        {foreign, "Could not open volume", "74 bytes, shorter than a page, not a volume",
         QStringLiteral("这不是组卷文件：它比组卷文件的一页还短")},
        {picture, "Could not open volume", "a PNG image, not a volume",
         QStringLiteral("这不是组卷文件：它看起来是图片")},
        {empty, "Could not open volume", "an empty file, not a volume",
         QStringLiteral("这不是组卷文件：它是空文件")},
        {plain, "Could not open volume", "a plain SQLite database, not a volume",
         QStringLiteral("这不是组卷文件：它是没有加密的普通 SQLite 数据库")},
        {damaged, "Error executing SQL", "database disk image is malformed",
         QStringLiteral("组卷文件已损坏")},
        {view, "Could not open volume", "treenode is a view, not a table",
         QStringLiteral("组卷文件不合要求，已拒绝打开")},
    };
    for (const Case& c : cases) {
        Viewer v;
        OpenAndShow(v);
        // Taken with a volume open and a table showing, so a failed open that closed the old
        // volume first would be caught.
        const State before = StateOf(v);
        SeenBox seen;
        auto box = CatchMessageBox(seen);
        auto answer = AnswerFileDialog(c.file);
        // Through the menu command, as an event: its handler shows the box.
        RunAsEvent(*v.form, [&] { Named<QAction>(*v.form, "menu_open")->trigger(); });
        static_cast<void>(QTest::qWaitFor([&] { return box->bAnswered; }, 5000));
        ASSERT_TRUE(box->bAnswered) << c.file;
        EXPECT_EQ(seen.title, QStringLiteral("组卷浏览器"));
        EXPECT_EQ(seen.icon, QMessageBox::Critical);
        // Chinese first: what failed and what to do, then the file; below, the
        // message and the cause exactly as they came.
        const QStringList lines = seen.text.split(u'\n');
        // Fatal, because both lines are indexed below.
        ASSERT_EQ(lines.size(), 2) << seen.text.toStdString();
        EXPECT_TRUE(lines[0].startsWith(c.hint)) << lines[0].toStdString();
        EXPECT_EQ(lines[1],
                  QStringLiteral("文件：") + QString::fromStdString(c.file.filename().string()));
        EXPECT_EQ(seen.informative, c.message + u'\n' + c.cause) << c.file;
        EXPECT_EQ(StateOf(v), before) << c.file;

        // The window goes on.
        v.Open(second);
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_project")->text(),
                  QStringLiteral("当前打开组卷：b.zkv4"));
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_msg")->text(),
                  QStringLiteral("已打开组卷 b.zkv4"));
    }
}

// A volume refused for its tables and a file the system does not let the
// engine open both fail with "Could not open volume"; only the refused one is
// told that the volume was refused.
TEST_F(OpenClose, RefusedVolumeAndUnopenableFileEachGetTheirOwnHint)
{
    const std::filesystem::path refused = tmp / "refused.zkv4";
    WriteVolume(refused, SmallVolume());
    // The table keeps its name but has Picture where Image is expected, so looking for the table
    // alone would let it pass.
    ExecOnVolume(refused, "DROP TABLE treenodeimagedict; "
                          "CREATE TABLE treenodeimagedict(ID INTEGER, Picture BLOB)");
    // Longer than the engine takes for a path, though the system finds the file.
    std::filesystem::path deep = tmp.Path();
    // Three folder names of 200 characters, 600 bytes before separators and the temporary folder's
    // own path, exceed the 504 the message gives. A single name of that length would be too long
    // for common file systems, hence the nesting.
    for (int i = 0; i < 3; ++i)
        deep /= std::string(200, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    const std::filesystem::path longPath = deep / "long.zkv4";
    // Copies of a sound volume, so the path or the permissions are the sole reason for the
    // failure.
    std::filesystem::copy_file(second, longPath);
    const std::filesystem::path locked = tmp / "locked.zkv4";
    std::filesystem::copy_file(second, locked);
    std::filesystem::permissions(locked, std::filesystem::perms::none);

    struct Case
    {
        std::filesystem::path file;
        QString cause;
        QString hint;
    };
    const QString cannotRead = QStringLiteral("无法读取这个文件：请检查文件的读取权限和路径。");
    // A vector and not an array, because the locked file joins the list under a condition below.
    std::vector<Case> cases = {
        {refused, QStringLiteral("treenodeimagedict has no column Image"),
         QStringLiteral("组卷文件不合要求，已拒绝打开：请向组卷的提供者要一份完好的文件。")},
        {longPath,
         QStringLiteral("unable to open database file (the path is longer than 504 bytes)"),
         cannotRead},
    };
    // Permissions do not hold the superuser back.
    if (geteuid() != 0)
        cases.push_back({locked, QStringLiteral("unable to open database file (Permission denied)"),
                         cannotRead});
    for (const Case& c : cases) {
        Viewer v;
        SeenBox seen;
        auto box = CatchMessageBox(seen);
        RunAsEvent(*v.form, [&] { v.Open(c.file); });
        static_cast<void>(QTest::qWaitFor([&] { return box->bAnswered; }, 5000));
        ASSERT_TRUE(box->bAnswered) << c.file;
        // Compared whole rather than by its beginning, so the two hints cannot be mixed up; as
        // std::string a mismatch prints readably.
        EXPECT_EQ(seen.text.toStdString(), (c.hint + QStringLiteral("\n文件：") +
                                            QString::fromStdString(c.file.filename().string()))
                                               .toStdString());
        EXPECT_EQ(seen.informative, QStringLiteral("Could not open volume\n") + c.cause);
        EXPECT_EQ(v.dataModule.pDataBase, nullptr);
        EXPECT_EQ(v.Tree()->model()->rowCount(), 0);
    }
}

// A key must have exactly 16 characters: the first value has 9 and the second 25, and the longer
// one is refused, not cut to fit as typing in the prompt would do. The third names a key file that
// does not exist. The last sets both variables and fails although the key by itself fits the
// volume.
TEST_F(OpenClose, KeyProblemsAreNamedWithoutTheValue)
{
    const std::filesystem::path missingFile = tmp / "no-such-key";
    struct Case
    {
        const char* key;
        const char* keyFile;
        // A fragment is enough and is stricter than the whole value, since a message quoting part
        // of the key is caught too. Null skips the check where no key was given.
        const char* secret; // must not show
    };
    // With neither set, the viewer asks for the key (KeyPromptTest.cpp).
    const Case cases[] = {
        {"short-key", nullptr, "short-key"},
        {"zkviewer-test-k1-and-more", nullptr, "and-more"},
        {nullptr, missingFile.c_str(), nullptr},
        {zktest::TestKey, missingFile.c_str(), "test-k1"},
    };
    for (const Case& c : cases) {
        const ScopedEnv key("ZKVIEWER_VOLUME_KEY", c.key);
        const ScopedEnv keyFile("ZKVIEWER_VOLUME_KEY_FILE", c.keyFile);
        Viewer v;
        SeenBox seen;
        auto box = CatchMessageBox(seen);
        RunAsEvent(*v.form, [&] { v.Open(first); });
        static_cast<void>(QTest::qWaitFor([&] { return box->bAnswered; }, 5000));
        ASSERT_TRUE(box->bAnswered);
        const QString said = seen.text + u'\n' + seen.informative;
        EXPECT_EQ(seen.title, QStringLiteral("组卷浏览器"));
        // This name is also the beginning of ZKVIEWER_VOLUME_KEY_FILE, so the check holds
        // whichever of the two the message names.
        EXPECT_TRUE(said.contains(QStringLiteral("ZKVIEWER_VOLUME_KEY"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("没有配置好密钥"))) << said.toStdString();
        if (c.secret) {
            EXPECT_FALSE(said.contains(QString::fromLatin1(c.secret))) << said.toStdString();
        }
        EXPECT_EQ(v.dataModule.pDataBase, nullptr);
        EXPECT_EQ(v.Tree()->model()->rowCount(), 0);
    }
}

TEST_F(OpenClose, OpenDialogNamesVolumesAndFoldersInChinese)
{
    std::filesystem::create_directory(tmp / "子目录");
    Viewer v;
    // Has to come before the lookups below, which find the dialog by its object name.
    v.form->OpenDialog();
    auto* model = Named<QFileDialog>(*v.form, "dialog_open")->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    // Makes the model start reading the folder, which goes on in the background.
    Named<QFileDialog>(*v.form, "dialog_open")
        ->setDirectory(QString::fromStdString(tmp.Path().string()));
    constexpr int TypeColumn = 2; // name, size, type, date
    // Gives an empty text as long as the model has no entry for the path; the wait below relies on
    // that.
    const auto typeOf = [&](const std::filesystem::path& path) {
        const QModelIndex index = model->index(QString::fromStdString(path.string()), TypeColumn);
        return model->data(index).toString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !typeOf(first).isEmpty(); }, 5000));
    EXPECT_EQ(typeOf(first), QStringLiteral("组卷文件"));
    EXPECT_EQ(typeOf(tmp / "子目录"), QStringLiteral("文件夹"));
}
