// The main window as it starts: layout, menus, status bar, clock, open dialog
// and the sheet control's set-up.
#include "DataProvider/connection/ZkdbError.h"
#include "NamedChild.h"
#include "ViewerHarness.h"
#include "app/display/WelcomePanel.h"
#include "app/errors/ErrorBox.h"
#include "app/errors/ErrorPlace.h"
#include "app/help/AboutBox.h"
#include "app/help/ManualWindow.h"
#include "app/start/Translations.h"
#include "app/tree/ProjectTree.h"
#include "app/windows/StatusClock.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <gtest/gtest.h>

#include <string_view>

using namespace apptest;

namespace {

// One menu entry reduced to plain strings, so that expected menus can be written as literal
// tables. A separator has the caption "-", and an action without a shortcut has an empty one.
struct MenuItem
{
    std::string name;
    std::string caption;
    std::string shortcut;
};

// Keeps the order of the menu, separators included, so a moved entry shows up as a difference. The
// shortcut text is Qt's portable form, such as "Ctrl+O", which does not depend on the interface
// language.
std::vector<MenuItem> ItemsOf(QMenu* menu)
{
    std::vector<MenuItem> items;
    for (QAction* action : menu->actions())
        items.push_back({action->objectName().toStdString(),
                         action->isSeparator() ? std::string("-") : action->text().toStdString(),
                         action->shortcut().toString().toStdString()});
    return items;
}

// Compares a menu with its table, entry by entry. A failed ASSERT leaves only this helper, so the
// calling test goes on to its next menu.
void ExpectMenu(QMenu* menu, const char* caption, const std::vector<MenuItem>& expected)
{
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title().toStdString(), caption);
    const std::vector<MenuItem> actual = ItemsOf(menu);
    // Must stop here on a mismatch, because the loop below indexes both lists with the same
    // counter.
    ASSERT_EQ(actual.size(), expected.size()) << caption;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Reports the index, since the name itself may be what differs; the next two checks can
        // then identify the entry by its expected name.
        EXPECT_EQ(actual[i].name, expected[i].name) << caption << " item " << i;
        EXPECT_EQ(actual[i].caption, expected[i].caption) << expected[i].name;
        EXPECT_EQ(actual[i].shortcut, expected[i].shortcut) << expected[i].name;
    }
}

} // namespace

TEST(Startup, WindowLayoutAndPanes)
{
    Viewer v;
    TFormMain& f = *v.form;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("组卷浏览器"));
    EXPECT_EQ(f.minimumSize(), QSize(800, 600));
    // Tested as a flag, because the window state can combine several bits. It is already set
    // before the window is shown.
    EXPECT_TRUE(f.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(zktest::Named<QGroupBox>(f, "grp_project")->title(), QStringLiteral("组卷管理器"));
    EXPECT_EQ(zktest::Named<TProjectTree>(f, "tv_project")->parentWidget(),
              zktest::Named<QGroupBox>(f, "grp_project"));
    EXPECT_EQ(zktest::Named<TProjectTree>(f, "tv_project")->indentation(), 19);
    EXPECT_EQ(zktest::Named<TProjectTree>(f, "tv_project")->editTriggers(),
              QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(zktest::Named<TProjectTree>(f, "tv_project")->model()->rowCount(), 0);

    // The width and the visibility checks need the window shown: the layout gives the pane its
    // size then, and a child counts as visible only when its parents are.
    f.show();
    EXPECT_EQ(zktest::Named<QGroupBox>(f, "grp_project")->width(), 217);
    EXPECT_TRUE(zktest::Named<TWelcomePanel>(f, "panelHome")->isVisible());
    EXPECT_FALSE(f.Control().IsVisible());
    // No database is open until the user picks a file.
    EXPECT_EQ(f.DataModule1.pDataBase, nullptr);
}

TEST(Startup, MenusAsTheFormDefinesThem)
{
    // Names, captions with their & marks and shortcuts are all compared exactly. Object names such
    // as menu_cose and menu_collaspe are part of the tables, so renaming an action means changing
    // its row here too.
    Viewer v;
    TFormMain& f = *v.form;
    ExpectMenu(zktest::Named<QMenu>(f, "menu_file"), "文件(&F)",
               {{"menu_open", "打开组卷(&O)...", "Ctrl+O"},
                {"menu_cose", "关闭组卷(&C)", "Ctrl+W"},
                {"N1", "-", ""},
                {"menu_print_setup", "打印设置(&T)...", ""},
                {"menu_page_setup", "页面设置(&U)...", ""},
                {"menu_print_cell", "打印当前表格(&R)...", "Ctrl+P"},
                {"menu_print_format", "当前表格套打(&F)...", ""},
                {"menu_print_preview", "打印预览(&V)...", ""},
                {"menu_format_preview", "套打预览(&Y)...", ""},
                {"menu_print", "打印工程(&P)...", ""},
                {"N2", "-", ""},
                {"menu_export_xlsx", "导出Excel(&E)...", ""},
                {"N3", "-", ""},
                {"menu_exit", "退出(&X)", ""}});
    ExpectMenu(zktest::Named<QMenu>(f, "menu_tree"), "组卷树(&T)",
               {{"menu_expand_all", "全部展开(&P)", "Ctrl+Shift+E"},
                {"menu_expand", "展开本节点(&X)", "Ctrl+E"},
                {"menu_collapse_all", "全部收缩(&S)", "Ctrl+Shift+L"},
                {"menu_collaspe", "收缩本节点(&L)", "Ctrl+L"}});
    ExpectMenu(zktest::Named<QMenu>(f, "menu_view"), "查看(&V)",
               {{"menu_row", "行号(&R)", ""},
                {"menu_col", "列号(&C)", ""},
                {"N4", "-", ""},
                {"act_zoom_in", "放大", "Ctrl+="},
                {"act_zoom_out", "缩小", "Ctrl+-"},
                {"act_zoom_reset", "实际大小", "Ctrl+0"}});
    ExpectMenu(zktest::Named<QMenu>(f, "menu_help"), "帮助(&H)",
               {{"menu_manual", "使用说明(&M)", "F1"}, {"menu_about", "关于(&A)...", ""}});
    // The row and column label entries are toggles, and both start switched off.
    for (QAction* mark :
         {zktest::Named<QAction>(f, "menu_row"), zktest::Named<QAction>(f, "menu_col")}) {
        EXPECT_TRUE(mark->isCheckable());
        EXPECT_FALSE(mark->isChecked());
    }
    // With nothing open, every entry is still enabled and visible, the separators included.
    for (QMenu* menu : {zktest::Named<QMenu>(f, "menu_file"), zktest::Named<QMenu>(f, "menu_tree"),
                        zktest::Named<QMenu>(f, "menu_view"), zktest::Named<QMenu>(f, "menu_help")})
        for (QAction* action : menu->actions())
            EXPECT_TRUE(action->isEnabled() && action->isVisible())
                << action->objectName().toStdString();
}

TEST(Startup, StatusBarAndClockFilledBeforeShowing)
{
    Viewer v;
    TFormMain& f = *v.form;
    EXPECT_EQ(f.statusBar(), zktest::Named<QStatusBar>(f, "status_bar"));
    EXPECT_EQ(zktest::Named<QLabel>(f, "spanel_project")->width(), 305);
    // At least its usual width; wider where the locale spells a longer date.
    EXPECT_GE(zktest::Named<QLabel>(f, "spanel_date")->width(), 120);
    EXPECT_TRUE(zktest::Named<QLabel>(f, "spanel_project")->text().isEmpty());
    EXPECT_TRUE(zktest::Named<QLabel>(f, "spanel_msg")->text().isEmpty());
    EXPECT_FALSE(zktest::Named<QLabel>(f, "spanel_date")->text().isEmpty());
    // The clock is already running, once a second, and the date label has text before the window
    // is first shown.
    EXPECT_TRUE(zktest::Named<QTimer>(f, "Timer1")->isActive());
    EXPECT_EQ(zktest::Named<QTimer>(f, "Timer1")->interval(), 1000);

    // A known width gives the sum below fixed terms. With a date label of 120 pixels and a zoom
    // label of 60, the message label must be wider than 1000 - 305 - 120 - 60 - 40 = 475; the 40
    // is slack for space the labels do not fill.
    f.resize(1000, 700);
    f.show();
    // The message panel takes what the others leave.
    EXPECT_GT(zktest::Named<QLabel>(f, "spanel_msg")->width(),
              1000 - 305 - zktest::Named<QLabel>(f, "spanel_date")->width() -
                  zktest::Named<QLabel>(f, "spanel_zoom")->width() - 40);
}

TEST(Startup, SheetControlSetUpOnce)
{
    Viewer v;
    // Hidden, then the six editing features off in this order, the labels of
    // every sheet (none yet) and the control's Chinese texts.
    const std::vector<std::string> expected = {
        "SetVisible(0)",       "SetAllowCopy(0)",       "SetAllowCut(0)",   "SetAllowDragChart(0)",
        "SetAllowDragdrop(0)", "SetAllowExtend(0)",     "SetAllowPaste(0)", "GetTotalSheets()",
        "GetTotalSheets()",    "LocalizeControl(2052)",
    };
    // Compares the entire log, so an extra, missing, repeated or reordered call fails. With no
    // sheets loaded, the label calls for individual sheets must not appear at all.
    EXPECT_EQ(v.recorder->calls, expected);
}

TEST(Startup, OpenDialogSettings)
{
    Viewer v;
    // Made when first asked for, as the open command does.
    v.form->OpenDialog();
    // Looked up only after OpenDialog has run, since the dialog does not exist before that call.
    QFileDialog* d = zktest::Named<QFileDialog>(*v.form, "dialog_open");
    EXPECT_EQ(d->windowTitle(), QStringLiteral("打开"));
    EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("泽坤组卷文件 (*.zkv4)")});
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("zkv4"));
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
    // Files marked hidden are not offered in the list.
    EXPECT_FALSE(d->filter() & QDir::Hidden);
}

TEST(StatusClock, FormatsDateAndLongTimeWithoutZone)
{
    // Day and month differ, so a locale that puts them in the wrong order cannot pass by chance.
    const QDate day(2021, 3, 4);
    struct Case
    {
        const char* locale;
        QTime time;
        const char* text;
    };
    // Each locale shows its own rules: zh_CN leaves month and day unpadded, en_US turns 13:02:03
    // into 1:02:03 PM, and de_DE pads 9 to 09. None of the texts carries a time zone.
    const Case cases[] = {
        {"zh_CN", QTime(13, 2, 3), "2021/3/4 13:02:03"},
        {"en_US", QTime(13, 2, 3), "3/4/21 1:02:03 PM"},
        {"de_DE", QTime(9, 0, 7), "04.03.21 09:00:07"},
        // At exactly midnight only the date shows.
        {"zh_CN", QTime(0, 0), "2021/3/4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            FormatStatusDateTime(QDateTime(day, c.time), QLocale(QString::fromLatin1(c.locale)))
                .toStdString(),
            c.text)
            << c.locale;
}

TEST(ErrorText, ChineseFirstThenTheMessageAsItCame)
{
    // Throws the given error so that RethrowInVolumeFile runs inside a handler, with an exception
    // in flight to work on, and then captures what comes out. The auto parameter keeps the
    // concrete type, so an EZKDBError is not sliced to a base class when thrown.
    const auto inVolume = [](auto error) {
        try {
            throw error;
        } catch (...) {
            try {
                RethrowInVolumeFile(QStringLiteral("/data/甲.zkv4"));
            } catch (...) {
                return std::current_exception();
            }
        }
        // Reached only if the rethrow returns normally; the result is then an empty pointer
        // instead of an error.
        return std::exception_ptr();
    };
    struct Case
    {
        const char* name;
        std::exception_ptr error;
        QString headline;
        QString informative;
    };
    // The headline shows the bare file name on a line of its own, without the /data/ directory
    // that was passed in.
    const QString file = QStringLiteral("\n文件：甲.zkv4");
    // Four routes to a text. A known error met in a volume gets a Chinese headline plus the file
    // line; one raised directly has no file line. An unrecognised message gets the general
    // headline with the original words below, and a message already in Chinese becomes the
    // headline and leaves the lower text empty.
    const Case cases[] = {
        {"wrong key",
         inVolume(EZKDBError("Error executing SQL", "file is encrypted or is not a database", 26)),
         QStringLiteral("密钥不对，或者文件不是组卷文件：请检查密钥，或打开别的文件。") + file,
         QStringLiteral("Error executing SQL\nfile is encrypted or is not a database")},
        {"busy", std::make_exception_ptr(EZKDBError("ZKDB is Busy", "database is locked", 5)),
         QStringLiteral("组卷文件正被别的程序使用：请等它用完或关闭它后再试。"),
         QStringLiteral("ZKDB is Busy\ndatabase is locked")},
        {"no words for it", std::make_exception_ptr(std::runtime_error("bad tree")),
         QStringLiteral("操作没有完成：原因见下方的原始说明，请据此处理后再试。"),
         QStringLiteral("bad tree")},
        {"Chinese already", std::make_exception_ptr(std::runtime_error("打印机没有响应")),
         QStringLiteral("打印机没有响应"), QString()},
    };
    for (const Case& c : cases) {
        const TErrorText text = DescribeError(c.error);
        EXPECT_EQ(HeadlineText(text), c.headline) << c.name;
        EXPECT_EQ(InformativeText(text), c.informative) << c.name;
    }
    // An int is not a std::exception and has no what() to quote, yet a message must still come
    // out.
    EXPECT_FALSE(DescribeError(std::make_exception_ptr(42)).message.isEmpty());
}

TEST(Startup, QtStandardDialogsSpeakChinese)
{
    // Without the translations the lookups below would return their English source text, so there
    // is no point in going on if this fails.
    ASSERT_TRUE(InstallQtChineseTranslations(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    // The source text is the lookup key and has to match Qt's own spelling, including the & and
    // the colon.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"),
              QStringLiteral("文件名称(&N)："));
}

// F1 shows the manual, the same text as the man page, in one window for the
// run; 关于 names the version and every library and font with its licence.
TEST(Startup, HelpMenuShowsTheManualAndWhatTheViewerIsMadeOf)
{
    Viewer v;
    v.form->show();
    v.form->activateWindow();
    // The key press reaches the F1 shortcut only in an active window, so the test waits for
    // activation and stops if it does not come.
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.form.get()));
    // The second press must reuse the window from the first. findChildren also counts hidden
    // windows, so a size of 1 rules out a leftover one.
    for (int press = 0; press < 2; ++press) {
        QTest::keyClick(v.form.get(), Qt::Key_F1);
        const QList<TManualWindow*> windows = v.form->findChildren<TManualWindow*>();
        ASSERT_EQ(windows.size(), 1);
        EXPECT_TRUE(windows.front()->isVisible());
        const QString text = windows.front()->text_manual->toPlainText();
        for (const char* part :
             {"打开组卷 (Ctrl+O)", "ZKVIEWER_VOLUME_KEY_FILE", "zkviewer-prints"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
    }
    const QString about = AboutText();
    // "Qt " ends in a space so that a longer word beginning with Qt does not match.
    for (const char* part : {"zkviewer 0.", "Qt ", "SQLite", "Nettle", "libxlsxwriter",
                             "Noto Sans CJK", "Liberation", "Carlito", "AR PL UKai", "DejaVu"}) {
        const int at = about.indexOf(QString::fromUtf8(part));
        // Stops on a missing name, because the line is cut from this position next. The cut begins
        // at the name itself, so the dash has to come after it on the same line.
        ASSERT_GE(at, 0) << part;
        // Each library and font line names its licence.
        const QString line = about.mid(at).section(u'\n', 0, 0);
        // The line with the program's own version is excused from the licence check. The
        // string_view makes this a comparison of text; two plain char pointers would be compared
        // by address.
        if (std::string_view(part) != "zkviewer 0.") {
            EXPECT_TRUE(line.contains(QStringLiteral("—"))) << line.toStdString();
        }
    }
}
