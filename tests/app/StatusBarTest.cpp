// The status bar and the title: the clock fits its panel whatever the locale
// spells, the middle panel says what the viewer did last or names the table
// in view, the title names the volume and the table, and the zoom panel
// follows the table in view.
#include "SampleVolume.h"
#include "TCell.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/windows/FindBar.h"
#include "app/windows/StatusClock.h"

#include "NamedChild.h"
#include "app/tree/ProjectTree.h"
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace apptest;
using namespace zktest;

TEST(StatusBar, ClockFitsItsPanelInEveryLocale)
{
    // The widest spellings: long month names, two-digit days and hours.
    std::vector<QDateTime> moments;
    for (int month = 1; month <= 12; ++month)
        moments.emplace_back(QDate(2026, month, 28), QTime(23, 58, 58));
    moments.emplace_back(QDate(2026, 12, 5), QTime(5, 44, 0));
    moments.emplace_back(QDate(2026, 12, 5), QTime(0, 0));

    struct Case
    {
        QLocale locale;
        QString sample; // the text for 5 Dec 2026 05:44:00
    };
    const Case cases[] = {
        {QLocale::c(), QStringLiteral("5 Dec 2026 05:44:00")},
        {QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("2026/12/5 05:44:00")},
        {QLocale(QLocale::German, QLocale::Germany), {}},
        {QLocale(QLocale::Russian, QLocale::Russia), {}},
        {QLocale(QLocale::English, QLocale::UnitedStates), {}},
    };
    for (const Case& c : cases) {
        Viewer v;
        v.form->setLocale(c.locale);
        v.form->show();
        QLabel* panel = Named<QLabel>(*v.form, "spanel_date");
        for (const QDateTime& moment : moments) {
            v.form->ShowClock(moment);
            Named<QStatusBar>(*v.form, "status_bar")->layout()->activate();
            QApplication::processEvents();
            const QString text = panel->text();
            EXPECT_EQ(text, FormatStatusDateTime(moment, c.locale));
            EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(text))
                << c.locale.name().toStdString() << ": " << text.toStdString();
        }
        if (!c.sample.isEmpty()) {
            v.form->ShowClock(QDateTime(QDate(2026, 12, 5), QTime(5, 44, 0)));
            EXPECT_EQ(panel->text(), c.sample);
        }
    }
}

TEST(StatusBar, ZoomPanelFollowsTheTableInView)
{
    TempFolder tmp;
    const auto file = tmp / "zoom.zkv4";
    WriteVolume(file, SampleVolume());
    Viewer v(Control::Real);
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_zoom")->text(), QStringLiteral("缩放 100%"));
    v.Open(file);
    v.DoubleClick({"三页表"});
    v.realCell->setZoom(1.5);
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_zoom")->text(), QStringLiteral("缩放 150%"));
    v.realCell->setZoom(1.0);
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_zoom")->text(), QStringLiteral("缩放 100%"));
}

TEST(StatusBar, ZoomKeysWorkWhereverTheFocusIs)
{
    TempFolder tmp;
    const auto file = tmp / "zoom.zkv4";
    WriteVolume(file, SampleVolume());
    Viewer v(Control::Real);
    v.form->show();
    v.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.form.get()));
    QTreeView* tree = v.Tree();

    // No table in view: nothing to zoom.
    QTest::keyClick(tree, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(v.realCell->zoom(), 1.0);

    v.Open(file);
    v.DoubleClick({"三页表"});
    ASSERT_EQ(QApplication::focusWidget(), tree);
    struct Step
    {
        QWidget* target;
        Qt::Key key;
        const char* panel;
    };
    const Step steps[] = {
        {tree, Qt::Key_Equal, "缩放 110%"},
        {tree, Qt::Key_Equal, "缩放 121%"},
        {tree, Qt::Key_Minus, "缩放 110%"},
        {tree, Qt::Key_0, "缩放 100%"},
        // In the table each key still takes one step, not two.
        {v.realCell, Qt::Key_Equal, "缩放 110%"},
        {v.realCell, Qt::Key_0, "缩放 100%"},
    };
    for (const Step& s : steps) {
        s.target->setFocus();
        QTest::keyClick(s.target, s.key, Qt::ControlModifier);
        EXPECT_EQ(Named<QLabel>(*v.form, "spanel_zoom")->text(), QString::fromUtf8(s.panel))
            << s.panel;
    }
}

// The window reaches zoom and find through the control's operations alone:
// any control that implements them serves, and its zoom reaches the panel.
TEST(StatusBar, ZoomKeysAndTableFindGoThroughTheControlsOperations)
{
    TempFolder tmp;
    const auto file = tmp / "zoom.zkv4";
    WriteVolume(file, SampleVolume());
    Viewer v;
    v.form->show();
    v.form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.form.get()));
    v.Open(file);
    v.DoubleClick({"三页表"});
    v.recorder->calls.clear();

    QTest::keyClick(v.Tree(), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_zoom")->text(), QStringLiteral("缩放 125%"));
    QTest::keyClick(v.Tree(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Named<QLabel>(*v.form, "spanel_zoom")->text(), QStringLiteral("缩放 100%"));

    v.recorder->setFocus();
    QTest::keyClick(v.recorder, Qt::Key_F, Qt::ControlModifier);
    auto* bar = Named<TFindBar>(*v.form, "find_bar");
    bar->edit_text->setText(QStringLiteral("42"));
    QTest::keyClick(bar->edit_text, Qt::Key_Return, Qt::ShiftModifier);
    const std::vector<std::string> expected = {"zoomIn()", "setZoom(100%)", "findText(42,0)"};
    std::vector<std::string> seen;
    for (const std::string& call : v.recorder->calls)
        if (call.starts_with("zoom") || call.starts_with("setZoom") || call.starts_with("findText"))
            seen.push_back(call);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(bar->lbl_result->text(), QStringLiteral("找不到“42”"));
}

// Open, show, print, show another, close: the title and the middle panel say
// what is shown; a batch's message lasts until another table is shown.
TEST(StatusBar, TitleAndMiddlePanelNameTheVolumeAndTheTableInView)
{
    TempFolder tmp;
    const auto first = tmp / "甲.zkv4";
    const auto second = tmp / "b.zkv4";
    WriteVolume(first, SampleVolume());
    WriteVolume(second, SampleVolume());
    Viewer v;
    const auto seen = [&v] {
        return (v.form->windowTitle() + QStringLiteral(" | ") +
                Named<QLabel>(*v.form, "spanel_msg")->text())
            .toStdString();
    };
    EXPECT_EQ(seen(), "组卷浏览器 | ");
    v.Open(first);
    EXPECT_EQ(seen(), "组卷浏览器 – 甲.zkv4 | 已打开组卷 甲.zkv4");
    v.DoubleClick({"三页表"});
    EXPECT_EQ(seen(), "组卷浏览器 – 甲.zkv4 – 三页表 | 当前表格：三页表");
    // A print of the table in view that wrote no file names the table again.
    v.form->menu_print_cellClick();
    EXPECT_EQ(seen(), "组卷浏览器 – 甲.zkv4 – 三页表 | 当前表格：三页表");
    v.form->ShowStatusMessage(QStringLiteral("已打印 2 个表格"));
    EXPECT_EQ(seen(), "组卷浏览器 – 甲.zkv4 – 三页表 | 已打印 2 个表格");
    v.DoubleClick({"两页表"});
    EXPECT_EQ(seen(), "组卷浏览器 – 甲.zkv4 – 两页表 | 当前表格：两页表");
    // A node without a table leaves what is shown.
    v.DoubleClick({"顶层空"});
    EXPECT_EQ(seen(), "组卷浏览器 – 甲.zkv4 – 两页表 | 当前表格：两页表");
    v.Open(second);
    EXPECT_EQ(seen(), "组卷浏览器 – b.zkv4 | 已打开组卷 b.zkv4");
    v.DoubleClick({"三页表"});
    v.form->menu_coseClick();
    EXPECT_EQ(seen(), "组卷浏览器 | ");
}
