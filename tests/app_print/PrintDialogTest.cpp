// The print dialog: its form, the whole tree read at once with its pictures,
// the folder picture rule, cyclic parent links, and how it closes.
#include "NamedChild.h"
#include "PrintFixture.h"
#include "ViewerHarness.h"
#include "app/tree/PrintProjectGlyphs.h"
#include "app/tree/PrintTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/windows/WrappedLabel.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <fstream>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

// Checks the print dialog from the outside: each test opens a volume in a viewer, gets the dialog
// directly or through the menu command, works it with clicks and keys, and compares what the tree
// then holds. Snapshots give one line per node with its check state, picture position and whether
// it is open, so a change of order or depth shows up as well. Where the menu command opens the
// dialog itself, a watcher has to be in place first, because the modal dialog holds up the command
// until something closes it.
class PrintDialog : public ::testing::Test
{
protected:
    // Written anew for every test, so a test may spoil the file without harming the next.
    void SetUp() override { WriteVolume(sample, SampleVolume()); }

    TempFolder tmp;
    std::filesystem::path sample = tmp / "sample.zkv4";
};

} // namespace

TEST_F(PrintDialog, FormAsDefined)
{
    PrintViewer v;
    v.Open(sample);
    const auto dialog = v.Dialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("打印工程"));
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->size(), QSize(688, 453));
    // Equal limits mean that the dialog cannot be resized.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint);
    // The caller holds the dialog in a unique_ptr; if closing deleted it too, it would be
    // destroyed twice.
    EXPECT_FALSE(dialog->testAttribute(Qt::WA_DeleteOnClose));

    // The tool bar says what each button does under its glyph, left to right,
    // the hints kept; every button lies whole inside the dialog.
    struct Button
    {
        QToolButton* button;
        const char* text;
        const char* hint;
    };
    // The order of the entries is the expected order on the tool bar, since each button must start
    // to the right of the one before it.
    const Button buttons[] = {
        {Named<QToolButton>(*dialog, "tbtn_check_all"), "全部选中", "全部选择"},
        {Named<QToolButton>(*dialog, "tbtn_uncheck_all"), "全部取消", "全部不选"},
        {Named<QToolButton>(*dialog, "tbtn_expand_all"), "全部展开", "全部展开"},
        {Named<QToolButton>(*dialog, "tbtn_collapse_all"), "全部折叠", "全部折叠"},
        {Named<QToolButton>(*dialog, "tbtn_print"), "打印", "打印"},
        {Named<QToolButton>(*dialog, "tbtn_print_format"), "套打", "套打"},
        {Named<QToolButton>(*dialog, "tbtn_export_pdf"), "导出PDF…", "导出PDF…"},
        {Named<QToolButton>(*dialog, "tbtn_preview"), "打印预览", "打印预览"},
    };
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    std::vector<QImage> glyphs;
    // QRect::right() is left + width - 1, so a button at 0 that is 60 wide ends at 59 and the next
    // may start at 60. Starting from -1 lets the first button sit at 0.
    int right = -1;
    for (const Button& b : buttons) {
        SCOPED_TRACE(b.hint);
        // Positions are turned into dialog coordinates, because a button's own geometry is
        // relative to its direct parent.
        const QRect at(b.button->mapTo(dialog.get(), QPoint(0, 0)), b.button->size());
        EXPECT_GE(at.left(), right + 1);
        EXPECT_TRUE(dialog->rect().contains(at)) << at.x() << "," << at.y();
        right = at.right();
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.text));
        EXPECT_EQ(b.button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // The text is not cut.
        EXPECT_GE(b.button->width(), b.button->fontMetrics().horizontalAdvance(b.button->text()));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(b.button->iconSize(), QSize(24, 24));
        EXPECT_EQ(b.button->focusPolicy(), Qt::TabFocus);
        const QImage glyph = b.button->icon().pixmap(24, 24).toImage();
        EXPECT_EQ(glyph.size(), QSize(24, 24));
        // Only the first six buttons take part in the comparison of pictures; the PDF export and
        // preview buttons are left out of it.
        if (glyphs.size() < 6)
            glyphs.push_back(glyph);
    }
    // Six different pictures.
    for (std::size_t i = 0; i < glyphs.size(); ++i)
        for (std::size_t j = i + 1; j < glyphs.size(); ++j)
            EXPECT_NE(glyphs[i], glyphs[j]) << i << " " << j;
    for (const char* bevel : {"spSkinBevel1", "spSkinBevel2", "spSkinBevel3", "spSkinBevel4"})
        EXPECT_NE(dialog->findChild<QFrame*>(QString::fromLatin1(bevel)), nullptr) << bevel;

    // The cancel button: never seen, not reached by Tab, not pressed by Enter.
    EXPECT_EQ(Named<QPushButton>(*dialog, "Button1")->geometry(), QRect(-10, 16, 1, 1));
    EXPECT_EQ(Named<QPushButton>(*dialog, "Button1")->focusPolicy(), Qt::NoFocus);
    EXPECT_FALSE(Named<QPushButton>(*dialog, "Button1")->autoDefault());
    EXPECT_FALSE(Named<QPushButton>(*dialog, "Button1")->isDefault());

    // The tree below the tool bar, the status line below the tree.
    EXPECT_GE(DialogTree(*dialog)->geometry().top(),
              Named<QToolButton>(*dialog, "tbtn_print")->geometry().bottom());
    // The label is mapped to the dialog before comparing, as it need not be a direct child of it.
    EXPECT_GE(Named<TWrappedLabel>(*dialog, "lbl_progress")->mapTo(dialog.get(), QPoint(0, 0)).y(),
              DialogTree(*dialog)->geometry().bottom());
    EXPECT_FALSE(Named<QPushButton>(*dialog, "btn_stop")->isVisible());
    EXPECT_EQ(DialogTree(*dialog)->indentation(), 19);
    EXPECT_EQ(DialogTree(*dialog)->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(DialogTree(*dialog)->font().pixelSize(), 14);
    EXPECT_EQ(DialogTree(*dialog)->editTriggers(), QAbstractItemView::NoEditTriggers);

    // State images: 16 x 16 on white, 1 ticked, 0 and 2 the same empty box.
    const auto& states = DialogTree(*dialog)->StateImages();
    for (const QPixmap& state : states) {
        EXPECT_EQ(state.size(), QSize(16, 16));
        EXPECT_EQ(state.toImage().pixel(0, 0), QColor(Qt::white).rgb());
    }
    // State 2 is what an unchecked node carries in the snapshots, so 0 and 2 must look alike to
    // the user.
    EXPECT_EQ(states[0].toImage(), states[2].toImage());
    EXPECT_NE(states[1].toImage(), states[2].toImage());
}

TEST_F(PrintDialog, WholeTreeInOneQueryEverythingUncheckedAndClosed)
{
    PrintViewer v;
    v.Open(sample);
    // Declared outside the block so that the dialog outlives the counter.
    std::unique_ptr<TFormPrintProject> dialog;
    {
        // Set up after the volume is open, so the queries of opening it are not counted.
        QueryCounter counter(*v.form);
        dialog = v.Dialog();
        // The picture dictionary, the schema rows that tell the tree's order,
        // and the whole tree: no query per node.
        EXPECT_EQ(counter.allQueries, 3);
    }
    EXPECT_FALSE(dialog->StopRequested());
    // Same nodes, order and records as the main window's tree, all levels at once;
    // bad, missing and empty pictures are blank but keep their positions.
    EXPECT_EQ(DialogSnapshot(*dialog), "一号楼 state=2 img=0 closed id=1 object=0 read\n"
                                       "  基础 state=2 img=0 closed id=3 object=0 read\n"
                                       "    开工报告 state=2 img=2 closed id=5 object=1 read\n"
                                       "    验槽记录 state=2 img=2 closed id=6 object=2 read\n"
                                       "  空目录 state=2 img=0 closed id=4 object=0 read\n"
                                       "竣工资料 state=2 img=0 closed id=2 object=0 read\n"
                                       "  0 state=2 img=2 closed id=7 object=3 read\n"
                                       "  封面 state=2 img=2 closed id=8 object=4 read\n"
                                       "顶层空 state=2 img=0 closed id=9 object=0 read\n"
                                       "三页表 state=2 img=2 closed id=10 object=5 read\n"
                                       "坏图 state=2 img=3 closed id=12 object=0 read\n"
                                       "大图 state=2 img=6 closed id=13 object=0 read\n"
                                       "两页表 state=2 img=2 closed id=14 object=6 read\n"
                                       "负号 state=2 img=2 closed id=15 object=-1 read\n"
                                       "无图 state=2 img=-1 closed id=16 object=0 read\n");
    // Checked with ASSERT because positions 0 and 3 are read next; position 6, used by 大图, is the
    // last of the seven.
    ASSERT_EQ(dialog->ImageList1().size(), 7u);
    EXPECT_EQ(CentreOf(dialog->ImageList1()[0]), QColor(Qt::red).rgb());
    EXPECT_EQ(qAlpha(CentreOf(dialog->ImageList1()[3])), 0);
    // Asks the tree for the icon it really draws, which ties the node's position to the right
    // entry of the list.
    EXPECT_EQ(CentreOf(DialogNode(*dialog, {"大图"}).data(Qt::DecorationRole).value<QIcon>()),
              QColor(Qt::yellow).rgb());
    EXPECT_EQ(
        qAlpha(CentreOf(DialogNode(*dialog, {"坏图"}).data(Qt::DecorationRole).value<QIcon>())), 0);
}

TEST_F(PrintDialog, ExpandAllAndCollapseAllWithTheFolderPictureRule)
{
    VolumeSpec spec;
    // Six pictures, so that position 5, the one an open folder moves to, exists.
    spec.images = {{1, PngBytes(Qt::red)},  {2, PngBytes(Qt::green)},   {3, PngBytes(Qt::blue)},
                   {4, PngBytes(Qt::cyan)}, {5, PngBytes(Qt::magenta)}, {6, PngBytes(Qt::gray)}};
    // The fourth number picks the picture counting from 1, so 5 here is position 4 in the
    // snapshots. The third number is the kind: 文件夹 has 1 and 别的类型 has 2, with the same picture, so
    // that only the kind can make them differ.
    spec.nodes = {
        {1, 0, 1, 5, "文件夹", 0},   {2, 1, 2, 5, "表格", 7}, {3, 1, 1, 1, "空文件夹", 0},
        {4, 0, 2, 5, "别的类型", 0}, {5, 4, 2, 3, "子表", 8},
    };
    WriteVolume(tmp / "folders.zkv4", spec);
    PrintViewer v;
    v.Open(tmp / "folders.zkv4");
    const auto dialog = v.Dialog();
    Named<QToolButton>(*dialog, "tbtn_expand_all")->click();
    // 文件夹 opens and goes from 4 to 5. 别的类型 opens too but is of the other kind and stays at 4. 空文件夹
    // has no children, so it stays closed with its picture unchanged.
    EXPECT_EQ(DialogSnapshot(*dialog), "文件夹 state=2 img=5 open id=1 object=0 read\n"
                                       "  表格 state=2 img=4 closed id=2 object=7 read\n"
                                       "  空文件夹 state=2 img=0 closed id=3 object=0 read\n"
                                       "别的类型 state=2 img=4 open id=4 object=0 read\n"
                                       "  子表 state=2 img=2 closed id=5 object=8 read\n");
    Named<QToolButton>(*dialog, "tbtn_collapse_all")->click();
    // Closing takes 文件夹 back from 5 to 4, so the picture follows the state and does not just step
    // on once.
    EXPECT_EQ(DialogSnapshot(*dialog), "文件夹 state=2 img=4 closed id=1 object=0 read\n"
                                       "  表格 state=2 img=4 closed id=2 object=7 read\n"
                                       "  空文件夹 state=2 img=0 closed id=3 object=0 read\n"
                                       "别的类型 state=2 img=4 closed id=4 object=0 read\n"
                                       "  子表 state=2 img=2 closed id=5 object=8 read\n");
    // Opening one by hand follows the same rule.
    DialogTree(*dialog)->expand(DialogNode(*dialog, {"文件夹"}));
    // This goes past the tool button, so the rule cannot live in the button's handler alone.
    EXPECT_EQ(ImagePosition(DialogNode(*dialog, {"文件夹"})), 5);
}

// Check states changed all over the tree are not reported node by node: the
// view must still paint them.
TEST_F(PrintDialog, CheckAllAndUncheckAllRepaintTheTree)
{
    PrintViewer v;
    v.Open(sample);
    const auto dialog = v.Dialog();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Declared after the dialog and so destroyed first; a QObject that goes away is dropped from
    // the filters it was installed on.
    struct PaintCounter : QObject
    {
        int nPaints = 0;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override
        {
            // The comparison adds 1 for a paint event and 0 for anything else.
            nPaints += event->type() == QEvent::Paint;
            // False passes the event on, so the view still paints.
            return false;
        }
    } counter;
    // Item views draw on their viewport, so paint events for the nodes arrive there and not at the
    // tree widget.
    DialogTree(*dialog)->viewport()->installEventFilter(&counter);
    for (const char* button : {"tbtn_check_all", "tbtn_uncheck_all"}) {
        // Works off paints still waiting from the showing or the previous button, so that the
        // count holds only what this click causes.
        QApplication::processEvents();
        counter.nPaints = 0;
        Named<QToolButton>(*dialog, button)->click();
        QApplication::processEvents();
        EXPECT_GT(counter.nPaints, 0) << button;
    }
}

TEST_F(PrintDialog, CyclicParentLinksEndTheLoad)
{
    VolumeSpec spec;
    spec.nodes = {
        {1, 0, 1, 1, "顶", 0},     {2, 1, 1, 1, "中", 0},
        {1, 2, 1, 1, "回到顶", 0}, // id 1 again, below its own descendant
        {3, 3, 1, 1, "自环", 0},   // its own parent, reached from nowhere
        {4, 0, 2, 3, "后面", 9},
    };
    WriteVolume(tmp / "cycle.zkv4", spec);
    PrintViewer v;
    v.Open(tmp / "cycle.zkv4");
    const auto dialog = v.Dialog();
    // From the top level, parent 0, come 1 and 4; below 1 comes 2, and below 2 the row that is id
    // 1 again. That row is kept but its children are not read again, or 2 would follow without
    // end. Row 3 hangs only on itself, so no walk from 0 meets it. The volume has no pictures,
    // hence -1 everywhere.
    EXPECT_EQ(DialogSnapshot(*dialog), "顶 state=2 img=-1 closed id=1 object=0 read\n"
                                       "  中 state=2 img=-1 closed id=2 object=0 read\n"
                                       "    回到顶 state=2 img=-1 closed id=1 object=0 read\n"
                                       "后面 state=2 img=-1 closed id=4 object=9 read\n");
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    Named<QToolButton>(*dialog, "tbtn_expand_all")->click();
    // The repeated id 1 is a node of its own with its own check state, listed by its path.
    EXPECT_EQ(CheckedNodes(*dialog), "顶, 顶/中, 顶/中/回到顶, 后面");
}

TEST_F(PrintDialog, EmptyVolumeCommandsDoNothingAndEscCloses)
{
    WriteVolume(tmp / "empty.zkv4", VolumeSpec{});
    PrintViewer v;
    v.Open(tmp / "empty.zkv4");
    const auto dialog = v.Dialog();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Taken after opening, so that only calls made by the buttons would be seen.
    const std::size_t mark = v.recorder->calls.size();
    for (QToolButton* button : {Named<QToolButton>(*dialog, "tbtn_check_all"),
                                Named<QToolButton>(*dialog, "tbtn_uncheck_all"),
                                Named<QToolButton>(*dialog, "tbtn_expand_all"),
                                Named<QToolButton>(*dialog, "tbtn_collapse_all"),
                                Named<QToolButton>(*dialog, "tbtn_print"),
                                Named<QToolButton>(*dialog, "tbtn_print_format")})
        button->click();
    EXPECT_EQ(DialogTree(*dialog)->model()->rowCount(), 0);
    // With no nodes, neither print button may reach the sheet control.
    EXPECT_TRUE(v.recorder->Since(mark).empty());
    EXPECT_TRUE(dialog->isVisible());
    // Enter presses nothing; Esc closes.
    QTest::keyClick(DialogTree(*dialog), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->StopRequested());
    // The key is sent to the tree, so it has to travel up to the dialog to close it.
    QTest::keyClick(DialogTree(*dialog), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    // Closing also raises the stop request, which Enter just before did not.
    EXPECT_TRUE(dialog->StopRequested());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(PrintDialog, EveryOpeningStartsUnchecked)
{
    PrintViewer v;
    v.Open(sample);
    std::vector<std::string> seen;
    for (int opening = 0; opening < 2; ++opening) {
        // A new watcher for each opening, put up before the command, which does not return until
        // the dialog is closed.
        ModalWatcher watcher([&](QWidget* modal) {
            auto* dialog = qobject_cast<TFormPrintProject*>(modal);
            if (!dialog)
                return false;
            // Read before everything is checked. If the check states outlived the dialog, the
            // second opening would list nodes here instead of giving an empty text.
            seen.push_back(CheckedNodes(*dialog));
            Named<QToolButton>(*dialog, "tbtn_check_all")->click();
            QTest::keyClick(DialogTree(*dialog), Qt::Key_Escape);
            return true;
        });
        v.form->menu_printClick();
        ASSERT_TRUE(watcher.bAnswered);
    }
    // Two empty texts also show that the dialog was opened exactly twice.
    EXPECT_EQ(seen, (std::vector<std::string>{"", ""}));
}

TEST_F(PrintDialog, UnreadableTreeShowsTheErrorBoxAndNoDialog)
{
    PrintViewer v;
    v.Open(sample);
    // The file turns unreadable under the open volume.
    {
        const auto size = std::filesystem::file_size(sample);
        // Opening for both reading and writing keeps the file from being cut to nothing; its
        // length stays the same and only the content turns to zeros. The block's end closes the
        // stream, so the zeros are written out before the command reads.
        std::ofstream overwrite(sample, std::ios::binary | std::ios::in | std::ios::out);
        overwrite << std::string(static_cast<std::size_t>(size), '\0');
    }
    SeenBox seen;
    const auto box = CatchMessageBox(seen);
    bool bDialogShown = false;
    // Closes a dialog that should not have come, so that a failing test ends instead of hanging in
    // the modal window.
    ModalWatcher dialogs([&](QWidget* modal) {
        if (!qobject_cast<TFormPrintProject*>(modal))
            return false;
        bDialogShown = true;
        modal->close();
        return true;
    });
    RunAsEvent(v.form.get(), [&] { Named<QAction>(*v.form, "menu_print")->trigger(); });
    EXPECT_TRUE(box->bAnswered);
    EXPECT_EQ(seen.message, QStringLiteral("Error executing SQL"));
    EXPECT_FALSE(bDialogShown);
    // The failed attempt must not leave a half-built dialog behind as a child of the window.
    EXPECT_TRUE(v.form->findChildren<TFormPrintProject*>().isEmpty());
}

// The status line is never cut at the dialog's edge: a long message, with a
// path that has no blank to break at, takes more lines instead, and the tree
// makes room for them.
TEST_F(PrintDialog, StatusLineWrapsLongMessagesWithinTheDialog)
{
    PrintViewer v;
    v.Open(sample);
    const auto dialog = v.Dialog();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    // Measured before the text is set, as the height to compare with at the end.
    const int treeHeight = DialogTree(*dialog)->height();
    // The 120 wide characters in a row hold no blank, so wrapping at blanks alone could not keep
    // this path within the label.
    const QString path = QStringLiteral("/home/用户/文档/zkviewer-prints/") + QString(120, u'长') +
                         QStringLiteral("/20261215-221100-001-组卷-已停止.pdf");
    TWrappedLabel* line = Named<TWrappedLabel>(*dialog, "lbl_progress");
    line->setText(QStringLiteral("打印已停止：已打印 2 个表格（共 8 个），已写入 ") + path);
    // The label, then the dialog, lays itself out again.
    EXPECT_TRUE(QTest::qWaitFor(
        [line] { return line->height() >= line->heightForWidth(line->width()); }, 2000));
    const QRect at(line->mapTo(dialog.get(), QPoint(0, 0)), line->size());
    EXPECT_TRUE(dialog->rect().contains(at));
    EXPECT_GE(line->LineCount(line->width()), 3);
    EXPECT_LE(line->WidestLine(line->width()), line->width());
    // The dialog's size is fixed, so the extra lines can only get their room from the tree.
    EXPECT_LT(DialogTree(*dialog)->height(), treeHeight);
}
