// The status bar: the clock fits its panel whatever the locale spells, the
// middle panel says what the viewer did last, and the zoom panel follows the
// table in view.
#include "SampleVolume.h"
#include "StatusClock.h"
#include "TCell.h"
#include "TempFolder.h"
#include "ViewerHarness.h"

#include "ProjectTree.h"
#include <QApplication>
#include <QLabel>
#include <QLayout>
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
        QLabel* panel = v.form->spanel_date;
        for (const QDateTime& moment : moments) {
            v.form->ShowClock(moment);
            v.form->status_bar->layout()->activate();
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
    EXPECT_EQ(v.form->spanel_zoom->text(), QStringLiteral("缩放 100%"));
    v.Open(file);
    v.DoubleClick({"三页表"});
    v.realCell->setZoom(1.5);
    EXPECT_EQ(v.form->spanel_zoom->text(), QStringLiteral("缩放 150%"));
    v.realCell->setZoom(1.0);
    EXPECT_EQ(v.form->spanel_zoom->text(), QStringLiteral("缩放 100%"));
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
        EXPECT_EQ(v.form->spanel_zoom->text(), QString::fromUtf8(s.panel)) << s.panel;
    }
}
