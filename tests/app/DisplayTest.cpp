// Showing a table: the control's call sequence, nodes without a document,
// Enter as double-click, the label settings on every sheet, and scroll bars
// that work on long tables.
#include "NamedChild.h"
#include "SampleVolume.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/display/WelcomePanel.h"
#include "app/start/AppStyle.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/TreeNodeData.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;

namespace {

// Checks what the main window asks of the control that shows tables. With the recording control, a
// test notes the length of the call list as a mark, acts, and compares the calls added since with
// an exact sequence, or expects none. With the real control, it reads the label settings from the
// document the control holds. The sample volume is written anew for each test, so one that renames
// a table in it cannot disturb the others. The last test uses neither volume nor main window: it
// loads a long table straight into a TCell and measures the drawn scroll bar handles.
class TableDisplay : public ::testing::Test
{
protected:
    void SetUp() override { WriteVolume(sample, SampleVolume()); }

    // The calls the control received since mark.
    static std::vector<std::string> Since(const Viewer& v, std::size_t mark)
    {
        // The mark must be an earlier size of this same list. When nothing was added since, both
        // iterators are the end and the result is empty, which the tests read as the control not
        // having been touched.
        return {v.recorder->calls.begin() + static_cast<long>(mark), v.recorder->calls.end()};
    }

    TempFolder tmp;
    std::filesystem::path sample = tmp / "sample.zkv4";
};

// Becomes part of a whole expected sequence, so the order of these calls is checked as well as the
// zeros.
const std::vector<std::string> EditingOff = {
    "SetAllowCopy(0)",     "SetAllowCut(0)",    "SetAllowDragChart(0)",
    "SetAllowDragdrop(0)", "SetAllowExtend(0)", "SetAllowPaste(0)",
};

// Lets literal lists and EditingOff be mixed in one expected sequence; the parts are copied in the
// order given.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

TEST_F(TableDisplay, ControlShownBeforeTheLoadAndSetUpAfterIt)
{
    Viewer v;
    v.Open(sample);
    // The outer folder is opened first, so that 基础 and then its children are there to be looked
    // up.
    v.SetExpanded(v.Node({"一号楼"}), true);
    v.SetExpanded(v.Node({"一号楼", "基础"}), true);
    // Taken after the folders are opened, so that only the calls caused by the double-click are
    // compared.
    std::size_t mark = v.recorder->calls.size();
    v.DoubleClick({"一号楼", "基础", "开工报告"});
    // The label calls come last because they go sheet by sheet and need the loaded count, which is
    // asked for once per direction. This table has one sheet, so only index 0 appears, with 0 for
    // a mark that is off.
    EXPECT_EQ(Since(v, mark), Concat({{"SetVisible(1)", "ReadFromBuffer(1 sheets)"},
                                      EditingOff,
                                      {"GetTotalSheets()", "ShowTopLabel(0,0)", "GetTotalSheets()",
                                       "ShowSideLabel(0,0)"}}));
    EXPECT_TRUE(Named<TWelcomePanel>(*v.form, "panelHome")->isHidden());
    // The focus stays in the tree, so the keyboard goes on browsing nodes after a table is shown.
    EXPECT_EQ(v.form->focusWidget(), v.Tree());

    // Column labels switched on with the menu: every sheet of the next table follows.
    mark = v.recorder->calls.size();
    Named<QAction>(*v.form, "menu_col")->trigger();
    EXPECT_TRUE(Named<QAction>(*v.form, "menu_col")->isChecked());
    // The switch also acts at once on the table in view: one sheet gives one call, and the row
    // labels are left alone.
    EXPECT_EQ(Since(v, mark), (std::vector<std::string>{"GetTotalSheets()", "ShowTopLabel(1,0)"}));
    mark = v.recorder->calls.size();
    v.DoubleClick({"三页表"});
    // The first argument is the mark, the second the sheet: three sheets give ShowTopLabel(1,0) to
    // (1,2). The row mark is still off, so the side labels get 0 on the same three sheets.
    EXPECT_EQ(Since(v, mark),
              Concat({{"SetVisible(1)", "ReadFromBuffer(3 sheets)"},
                      EditingOff,
                      {"GetTotalSheets()", "ShowTopLabel(1,0)", "ShowTopLabel(1,1)",
                       "ShowTopLabel(1,2)", "GetTotalSheets()", "ShowSideLabel(0,0)",
                       "ShowSideLabel(0,1)", "ShowSideLabel(0,2)"}}));
}

TEST_F(TableDisplay, LabelSwitchWithNoTableOnlyMovesTheMark)
{
    Viewer v;
    const std::size_t mark = v.recorder->calls.size();
    Named<QAction>(*v.form, "menu_row")->trigger();
    EXPECT_TRUE(Named<QAction>(*v.form, "menu_row")->isChecked());
    Named<QAction>(*v.form, "menu_row")->trigger();
    EXPECT_FALSE(Named<QAction>(*v.form, "menu_row")->isChecked());
    // Calling the handler directly flips the mark as well: after on and off by the menu, this
    // third switch turns it on again.
    v.form->menu_rowClick();
    EXPECT_TRUE(Named<QAction>(*v.form, "menu_row")->isChecked());
    // Asking for the sheet count is allowed any number of times; a label call would fail here,
    // since there is no sheet to set.
    for (const std::string& call : Since(v, mark))
        EXPECT_EQ(call, "GetTotalSheets()");
    EXPECT_FALSE(v.form->Control().IsVisible());
}

TEST_F(TableDisplay, NodesWithoutADocumentChangeNothing)
{
    Viewer v;
    v.Open(sample);
    // Opens the whole tree first, so that the nested nodes in the cases can be found.
    v.form->menu_expand_allClick();
    // Shows one real table, so the checks below have a visible control and a read count of 1 that
    // must not change.
    v.DoubleClick({"一号楼", "基础", "开工报告"});
    const std::vector<QStringList> cases = {
        {"一号楼"},                     // a folder: object id 0
        {"负号"},                       // object id below 0
        {"竣工资料", "0"},              // no Object row
        {"一号楼", "基础", "验槽记录"}, // NULL data
        {"竣工资料", "封面"},           // empty data
    };
    for (const QStringList& labels : cases) {
        // A new mark for each case ties a stray call to the node that caused it.
        const std::size_t mark = v.recorder->calls.size();
        v.DoubleClick(labels);
        EXPECT_TRUE(Since(v, mark).empty()) << labels.join('/').toStdString();
        EXPECT_TRUE(v.form->Control().IsVisible());
        // The count runs over the whole test, so 1 means that the table loaded at the start is
        // still the only read.
        EXPECT_EQ(v.recorder->nReads, 1);
    }
    // Nothing selected: nothing happens either.
    v.Tree()->clearSelection();
    const std::size_t mark = v.recorder->calls.size();
    v.form->tv_projectDblClick();
    EXPECT_TRUE(Since(v, mark).empty());
}

TEST_F(TableDisplay, EnterActsAsDoubleClickAndKeepsItsUsualEffect)
{
    // The main Enter key and the one on the number pad are different key codes in Qt, so both are
    // tried.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        Viewer v;
        v.form->show();
        v.Open(sample);
        const QModelIndex table = v.Node({"三页表"});
        v.Tree()->SelectNode(table);
        // The view's standard signal for Enter has to go out still, exactly once, besides the
        // table being loaded.
        QSignalSpy activated(v.Tree(), &QTreeView::activated);
        QTest::keyClick(v.Tree(), key);
        // One read, not two: the key press and the activated signal must not each load the table.
        EXPECT_EQ(v.recorder->nReads, 1);
        EXPECT_EQ(v.recorder->nSheets, 3);
        EXPECT_TRUE(v.form->Control().IsVisible());
        EXPECT_EQ(activated.count(), 1);

        // Other keys only browse.
        QTest::keyClick(v.Tree(), Qt::Key_Down);
        // The selection moves on to the next node, yet the read count below stays at 1.
        EXPECT_EQ(v.Tree()->currentIndex(), v.Node({"坏图"}));
        EXPECT_EQ(v.recorder->nReads, 1);
    }
}

TEST_F(TableDisplay, LabelsOnEverySheetOfTheRealControlSurviveFurtherLoads)
{
    Viewer v(Control::Real);
    v.Open(sample);
    // One flag per sheet, in sheet order: the column label settings for true, the row label
    // settings for false.
    const auto labels = [&](bool top) {
        std::vector<bool> shown;
        for (const zksheet::Sheet& sheet : v.realCell->document().sheets)
            shown.push_back(top ? sheet.showTopLabel : sheet.showSideLabel);
        return shown;
    };

    v.DoubleClick({"三页表"});
    ASSERT_EQ(v.realCell->GetTotalSheets(), 3);
    // Both marks start unchecked: the stored settings are overridden.
    EXPECT_EQ(labels(true), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(labels(false), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(v.realCell->AllowCopy() || v.realCell->AllowCut() || v.realCell->AllowPaste() ||
                 v.realCell->AllowDragChart() || v.realCell->AllowDragdrop() ||
                 v.realCell->AllowExtend());

    Named<QAction>(*v.form, "menu_col")->trigger();
    Named<QAction>(*v.form, "menu_row")->trigger();
    EXPECT_EQ(labels(true), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(labels(false), (std::vector<bool>{true, true, true}));

    // A freshly loaded table takes the marks of the menu, not the settings stored in its own
    // document.
    v.DoubleClick({"两页表"});
    ASSERT_EQ(v.realCell->GetTotalSheets(), 2);
    EXPECT_EQ(labels(true), (std::vector<bool>{true, true}));
    EXPECT_EQ(labels(false), (std::vector<bool>{true, true}));

    // Only the column mark goes off, so the next load must give false for the top labels and true
    // for the side labels: the two marks are independent.
    Named<QAction>(*v.form, "menu_col")->trigger();
    v.DoubleClick({"三页表"});
    EXPECT_EQ(labels(true), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(labels(false), (std::vector<bool>{true, true, true}));

    // Closing empties the control and shows the home panel again.
    v.form->menu_coseClick();
    EXPECT_EQ(v.realCell->GetTotalSheets(), 0);
    EXPECT_FALSE(v.form->Control().IsVisible());
}

TEST_F(TableDisplay, FailedDocumentReadShowsTheErrorAndKeepsTheDisplay)
{
    Viewer v;
    v.Open(sample);
    v.DoubleClick({"三页表"});
    // The tree was read before this and stays usable; only fetching a document from the volume
    // fails now.
    ExecOnVolume(sample, "ALTER TABLE Object RENAME TO Object_away");
    const std::size_t mark = v.recorder->calls.size();
    SeenBox seen;
    auto box = CatchMessageBox(seen);
    v.Tree()->SelectNode(v.Node({"两页表"}));
    // Enter on the tree goes through the application object, as a real key does.
    RunAsEvent(*v.form, [&] { QTest::keyClick(v.Tree(), Qt::Key_Return); });
    // The result is dropped because the ASSERT below reports a box that did not come within the
    // five seconds.
    static_cast<void>(QTest::qWaitFor([&] { return box->bAnswered; }, 5000));
    ASSERT_TRUE(box->bAnswered);
    EXPECT_EQ(seen.title, QStringLiteral("组卷浏览器"));
    EXPECT_EQ(seen.message, QStringLiteral("Error executing SQL"));
    // A normal load starts with SetVisible(1). Not even that call was made, so the document is
    // fetched from the volume before the control is touched.
    EXPECT_TRUE(Since(v, mark).empty());
    // Still the three sheets of 三页表; the selected 两页表 would have given 2.
    EXPECT_EQ(v.recorder->nSheets, 3);
    EXPECT_TRUE(v.form->Control().IsVisible());
}

TEST_F(TableDisplay, StoredObjectThatIsNoTableIsNamedAndTheDisplayStays)
{
    const std::filesystem::path file = tmp / "mixed.zkv4";
    const Bytes png = PngBytes(Qt::red);
    VolumeSpec spec;
    spec.images = {{1, PngBytes(Qt::gray)}};
    // The last number of each node is the id of its object: 表格 leads to a real document of two
    // sheets, 照片 to a PNG picture and 说明 to plain text.
    spec.nodes = {{1, 0, 2, 1, "表格", 1}, {2, 0, 2, 1, "照片", 2}, {3, 0, 2, 1, "说明", 3}};
    spec.objects = {{1, SheetDocument({QStringLiteral("甲"), QStringLiteral("乙")})},
                    {2, QByteArray(reinterpret_cast<const char*>(png.data()),
                                   static_cast<qsizetype>(png.size()))},
                    {3, QByteArray("plain words, no table here\n")}};
    WriteVolume(file, spec);

    // The objects are stored without any type, so the type named in the cause has to come from the
    // bytes themselves.
    struct Case
    {
        const char* node;
        const char* cause;
    };
    const Case cases[] = {
        {"照片", "object 2 holds image/png, not a sheet document"},
        {"说明", "object 3 holds text/plain, not a sheet document"},
    };
    for (const Case& c : cases) {
        Viewer v;
        v.Open(file);
        // Puts a table of two sheets in view first, so that there is a display for the failure to
        // leave alone.
        v.DoubleClick({"表格"});
        const std::size_t mark = v.recorder->calls.size();
        SeenBox seen;
        auto box = CatchMessageBox(seen);
        v.Tree()->SelectNode(v.Node({c.node}));
        RunAsEvent(*v.form, [&] { QTest::keyClick(v.Tree(), Qt::Key_Return); });
        static_cast<void>(QTest::qWaitFor([&] { return box->bAnswered; }, 5000));
        ASSERT_TRUE(box->bAnswered) << c.node;
        // Chinese first with the node, then the message and cause as they came.
        EXPECT_EQ(seen.text, QStringLiteral("这个节点保存的不是表格，无法显示。\n节点：") +
                                 QString::fromUtf8(c.node));
        EXPECT_EQ(seen.informative,
                  QStringLiteral("Not a sheet document\n") + QString::fromUtf8(c.cause));
        // The table shown before stays; the control was not touched.
        EXPECT_TRUE(Since(v, mark).empty()) << c.node;
        EXPECT_EQ(v.recorder->nSheets, 2);
        EXPECT_TRUE(v.form->Control().IsVisible());
    }
}

TEST(TableView, LongTablesKeepScrollBarHandlesThatCanBeGrabbed)
{
    // The viewer's own look, as the program sets it.
    struct StyleSheet
    {
        // Initialised before the constructor body runs, so it holds the sheet from before the
        // change. The sheet belongs to the whole application; the destructor puts it back even
        // when an ASSERT leaves the test early.
        QString previous = qApp->styleSheet();
        StyleSheet() { qApp->setStyleSheet(AppStyleSheet(QGuiApplication::palette())); }
        ~StyleSheet() { qApp->setStyleSheet(previous); }
    } const look;
    zksheet::Document doc;
    zksheet::Sheet& sheet = doc.sheets.emplace_back();
    sheet.cols = 5000;
    sheet.rows = 100000;
    // Positions count from 0, so 4999 and 99999 are the last column and row. One cell at the far
    // corner is enough to use the full size.
    zksheet::Cell last;
    last.col = 4999;
    last.row = 99999;
    last.text = QStringLiteral("末");
    sheet.cells.push_back(last);
    TCell cell;
    cell.resize(640, 480);
    cell.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cell));
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(doc)), 1);

    for (QScrollBar* bar : {cell.verticalScrollBar(), cell.horizontalScrollBar()}) {
        const bool vertical = bar->orientation() == Qt::Vertical;
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        // With a range of over 100 pages, a proportional handle would take less than 1/101 of the
        // groove: under 7 pixels even at a length of 640.
        ASSERT_GT(bar->maximum(), 100 * bar->pageStep()); // a handle in proportion would be a dot
        // The drawn handle, at the bar's start: pixels unlike the groove's at its far end.
        QImage img(bar->size(), QImage::Format_ARGB32);
        bar->render(&img);
        // Samples one line of pixels along the middle of the bar; across is fixed and the index in
        // at runs along its length.
        const int across = (vertical ? img.width() : img.height()) / 2;
        const int along = vertical ? img.height() : img.width();
        const auto at = [&](int i) {
            return vertical ? img.pixel(across, i) : img.pixel(i, across);
        };
        // The bar stands at its start, so the handle is at the near end and the last pixel shows
        // the groove.
        const QRgb groove = at(along - 1);
        // Measures the longest unbroken stretch that differs from the groove, so scattered pixels
        // do not add up. With two unlike pixels, one of groove and three unlike, run goes 1, 2, 0,
        // 1, 2, 3 and longest ends at 3.
        int run = 0, longest = 0;
        for (int i = 0; i < along; ++i) {
            run = at(i) == groove ? 0 : run + 1;
            longest = std::max(longest, run);
        }
        EXPECT_GE(longest, 20);
    }
}
