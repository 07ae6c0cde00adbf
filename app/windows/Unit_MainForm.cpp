/*
 * Builds the main window and carries a volume through opening and closing. The constructor makes
 * the menus, panes, status bar, keys and find bar, and later steps connect to widgets that earlier
 * ones made. Opening reads the file into locals first, then closes the old volume, hands the new
 * database and reader to the data module and fills the tree model. The title and the message panel
 * are rebuilt from the volume's path and strShownTable, which closing clears. Closing the window
 * ends in the same CloseVolume, which takes things down in a fixed order.
 */
#include "app/windows/Unit_MainForm.h"

#include "app/tree/NodeLook.h"

#include "DataProvider/volume/VolumeFileCheck.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "DataProvider/volume/VolumeKey.h"
#include "app/display/WelcomePanel.h"
#include "app/errors/ErrorBox.h"
#include "app/errors/ErrorPlace.h"
#include "app/errors/FileTypeNames.h"
#include "app/errors/GuardedHandler.h"
#include "app/help/AboutBox.h"
#include "app/help/ManualWindow.h"
#include "app/tree/NodeImages.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/TreeNodeData.h"
#include "app/tree/WholeTreeRead.h"
#include "app/windows/StatusClock.h"
#include "app/windows/Unit_DataModule.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The tree pane's width until a volume is opened; FitTreePane then sets it from the names in view.
constexpr int ProjectPaneWidth = 217;
constexpr int SplitterWidth = 10;
constexpr int LocaleChinesePrc = 2052;
// Only the starting width: ShowClock widens the panel when a text needs more.
constexpr int DatePanelWidth = 120;
// Room on either side of the clock's text.
constexpr int DatePanelPadding = 8;

// The menu owns the action it returns. An item without a shortcut simply passes none, and the
// empty sequence is not set.
QAction* AddItem(QMenu* menu, const QString& name, const QString& caption,
                 const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(name);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

} // namespace

// The window takes over the sheet control but only refers to the data module, which therefore has
// to outlive it.
TFormMain::TFormMain(TDataModule1& dataModule, std::unique_ptr<ISheetControl> control,
                     QWidget* parent)
    : QMainWindow(parent), DataModule1(dataModule), cell(std::move(control)), keys(this),
      fileTypes(std::make_unique<TFileTypeNames>())
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(AppTitle);
    setMinimumSize(800, 600);
    // This has to come before BuildPanes, which shares out width() between the two panes.
    resize(800, 600);

    BuildMenus();
    BuildPanes();
    BuildStatusBar();
    BuildWindowKeys();
    // Needs BuildPanes to have run, because it connects to the selection model of tv_project; its
    // handler also reads spanel_msg, made by BuildStatusBar.
    BuildFindBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFormMain::Timer1Timer);
    Timer1->start();

    // The clock shows a value before the window does.
    Timer1Timer();
    ApplyCellOptions();
    FormCreate();
}

// Members are destroyed after this body but before Qt deletes the window's children. Left to Qt,
// the dialog would outlive fileTypes, which it holds as its icon provider.
TFormMain::~TFormMain()
{
    // The dialog uses the type names; it goes first.
    delete dialog_open;
}

void TFormMain::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("spSkinMainMenuBar1"));

    menu_file = bar->addMenu(QStringLiteral("文件(&F)"));
    menu_file->setObjectName(QStringLiteral("menu_file"));
    menu_open = AddItem(menu_file, QStringLiteral("menu_open"), QStringLiteral("打开组卷(&O)..."),
                        QKeySequence(Qt::CTRL | Qt::Key_O));
    menu_cose = AddItem(menu_file, QStringLiteral("menu_cose"), QStringLiteral("关闭组卷(&C)"),
                        QKeySequence(Qt::CTRL | Qt::Key_W));
    menu_file->addSeparator()->setObjectName(QStringLiteral("N1"));
    menu_print_setup =
        AddItem(menu_file, QStringLiteral("menu_print_setup"), QStringLiteral("打印设置(&T)..."));
    menu_page_setup =
        AddItem(menu_file, QStringLiteral("menu_page_setup"), QStringLiteral("页面设置(&U)..."));
    menu_print_cell =
        AddItem(menu_file, QStringLiteral("menu_print_cell"), QStringLiteral("打印当前表格(&R)..."),
                QKeySequence(Qt::CTRL | Qt::Key_P));
    menu_print_format = AddItem(menu_file, QStringLiteral("menu_print_format"),
                                QStringLiteral("当前表格套打(&F)..."));
    menu_print_preview =
        AddItem(menu_file, QStringLiteral("menu_print_preview"), QStringLiteral("打印预览(&V)..."));
    menu_format_preview = AddItem(menu_file, QStringLiteral("menu_format_preview"),
                                  QStringLiteral("套打预览(&Y)..."));
    menu_print =
        AddItem(menu_file, QStringLiteral("menu_print"), QStringLiteral("打印工程(&P)..."));
    menu_file->addSeparator()->setObjectName(QStringLiteral("N2"));
    menu_export_xlsx =
        AddItem(menu_file, QStringLiteral("menu_export_xlsx"), QStringLiteral("导出Excel(&E)..."));
    menu_file->addSeparator()->setObjectName(QStringLiteral("N3"));
    menu_exit = AddItem(menu_file, QStringLiteral("menu_exit"), QStringLiteral("退出(&X)"));

    menu_tree = bar->addMenu(QStringLiteral("组卷树(&T)"));
    menu_tree->setObjectName(QStringLiteral("menu_tree"));
    menu_expand_all =
        AddItem(menu_tree, QStringLiteral("menu_expand_all"), QStringLiteral("全部展开(&P)"),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    menu_expand = AddItem(menu_tree, QStringLiteral("menu_expand"),
                          QStringLiteral("展开本节点(&X)"), QKeySequence(Qt::CTRL | Qt::Key_E));
    menu_collapse_all =
        AddItem(menu_tree, QStringLiteral("menu_collapse_all"), QStringLiteral("全部收缩(&S)"),
                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    menu_collaspe = AddItem(menu_tree, QStringLiteral("menu_collaspe"),
                            QStringLiteral("收缩本节点(&L)"), QKeySequence(Qt::CTRL | Qt::Key_L));

    menu_view = bar->addMenu(QStringLiteral("查看(&V)"));
    menu_view->setObjectName(QStringLiteral("menu_view"));
    menu_row = AddItem(menu_view, QStringLiteral("menu_row"), QStringLiteral("行号(&R)"));
    menu_col = AddItem(menu_view, QStringLiteral("menu_col"), QStringLiteral("列号(&C)"));
    menu_row->setCheckable(true);
    menu_col->setCheckable(true);

    menu_help = bar->addMenu(QStringLiteral("帮助(&H)"));
    menu_help->setObjectName(QStringLiteral("menu_help"));
    menu_manual = AddItem(menu_help, QStringLiteral("menu_manual"), QStringLiteral("使用说明(&M)"),
                          QKeySequence(Qt::Key_F1));
    menu_about = AddItem(menu_help, QStringLiteral("menu_about"), QStringLiteral("关于(&A)..."));
    connect(menu_manual, &QAction::triggered, this, Guarded(this, &TFormMain::menu_manualClick));
    connect(menu_about, &QAction::triggered, this, Guarded(this, &TFormMain::menu_aboutClick));

    connect(menu_open, &QAction::triggered, this, Guarded(this, &TFormMain::menu_openClick));
    connect(menu_cose, &QAction::triggered, this, Guarded(this, &TFormMain::menu_coseClick));
    connect(menu_print_setup, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_print_setupClick));
    connect(menu_page_setup, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_page_setupClick));
    connect(menu_print_cell, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_print_cellClick));
    connect(menu_print_format, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_print_formatClick));
    connect(menu_print_preview, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_print_previewClick));
    connect(menu_format_preview, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_format_previewClick));
    connect(menu_print, &QAction::triggered, this, Guarded(this, &TFormMain::menu_printClick));
    connect(menu_export_xlsx, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_export_xlsxClick));
    connect(menu_exit, &QAction::triggered, this, Guarded(this, &TFormMain::menu_exitClick));
    connect(menu_expand_all, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_expand_allClick));
    connect(menu_expand, &QAction::triggered, this, Guarded(this, &TFormMain::menu_expandClick));
    connect(menu_collapse_all, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_collapse_allClick));
    connect(menu_collaspe, &QAction::triggered, this,
            Guarded(this, &TFormMain::menu_collaspeClick));
    // Qt flips a checkable item before it reports the click; the marks change
    // only through ShowRowLabels and ShowColumnLabels, so put them back first.
    connect(menu_row, &QAction::triggered, this, [this] {
        // A click on a ticked item arrives here already unticked, and this ticks it again, so
        // menu_rowClick starts from the state before the click. setChecked reports toggled, not
        // triggered, so this handler does not call itself.
        menu_row->setChecked(!menu_row->isChecked());
        RunHandler([this] { menu_rowClick(); });
    });
    connect(menu_col, &QAction::triggered, this, [this] {
        // As for the row labels: the click's own flip is undone before the handler runs.
        menu_col->setChecked(!menu_col->isChecked());
        RunHandler([this] { menu_colClick(); });
    });
}

// The left pane holds the tree; the right one stacks the welcome panel and the sheet control in
// one layout. The control starts hidden, so ShownTable gives null until a table is shown.
void TFormMain::BuildPanes()
{
    spSkinSplitter1 = new QSplitter(Qt::Horizontal, this);
    spSkinSplitter1->setObjectName(QStringLiteral("spSkinSplitter1"));
    spSkinSplitter1->setHandleWidth(SplitterWidth);
    // Without this a drag could shrink a pane to nothing and leave only the handle to bring it
    // back.
    spSkinSplitter1->setChildrenCollapsible(false);

    grp_project = new QGroupBox(QStringLiteral("组卷管理器"), spSkinSplitter1);
    grp_project->setObjectName(QStringLiteral("grp_project"));
    auto* groupLayout = new QVBoxLayout(grp_project);
    groupLayout->setContentsMargins(1, 1, 1, 1);

    tv_project = new TProjectTree(grp_project);
    tv_project->setObjectName(QStringLiteral("tv_project"));
    // The model has to be in place before BuildFindBar runs: Qt gives a view a new selection model
    // with each model set, and the find bar's connection would stay on the old one.
    SetUpProjectTreeView(tv_project, new TProjectTreeModel(false));
    groupLayout->addWidget(tv_project);

    connect(tv_project, &QTreeView::expanded, this, Guarded(this, &TFormMain::OnItemExpanded));
    connect(tv_project, &QTreeView::collapsed, this, Guarded(this, &TFormMain::OnItemCollapsed));
    connect(tv_project, &TProjectTree::DoubleClicked, this,
            Guarded(this, &TFormMain::tv_projectDblClick));
    // Lets eventFilter see the tree's key presses before the tree handles them.
    tv_project->installEventFilter(this);
    BuildTreeRead();

    auto* rightPane = new QWidget(spSkinSplitter1);
    rightPane->setObjectName(QStringLiteral("rightPane"));
    auto* rightLayout = new QVBoxLayout(rightPane);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    panelHome = new TWelcomePanel(rightPane);
    rightLayout->addWidget(panelHome);
    // The window keeps owning the control; the pane only shows it.
    QWidget* control = cell->widget();
    control->setObjectName(QStringLiteral("cell"));
    rightLayout->addWidget(control);
    cell->SetVisible(false);

    // Both panes entered the splitter when they were made with it as parent. Adding them again
    // fixes their order, tree at 0 and right pane at 1, which the stretch factors, the sizes below
    // and FitTreePane count on.
    spSkinSplitter1->addWidget(grp_project);
    spSkinSplitter1->addWidget(rightPane);
    // Width gained by the window goes to the right pane, while the tree pane keeps its own.
    spSkinSplitter1->setStretchFactor(0, 0);
    spSkinSplitter1->setStretchFactor(1, 1);
    // At the constructor's width of 800 this gives 217 to the tree and 800 - 217 - 10 = 573 to the
    // right pane.
    spSkinSplitter1->setSizes({ProjectPaneWidth, width() - ProjectPaneWidth - SplitterWidth});
    // Only a drag by the user reports a move; the window's own setSizes does not.
    connect(spSkinSplitter1, &QSplitter::splitterMoved, this, [this] { bTreePaneDragged = true; });
    setCentralWidget(spSkinSplitter1);
}

void TFormMain::BuildStatusBar()
{
    status_bar = new QStatusBar(this);
    status_bar->setObjectName(QStringLiteral("status_bar"));
    status_bar->setFixedHeight(21);
    status_bar->setSizeGripEnabled(false);

    spanel_project = new QLabel(status_bar);
    spanel_project->setObjectName(QStringLiteral("spanel_project"));
    spanel_project->setFixedWidth(305);
    spanel_msg = new QLabel(status_bar);
    spanel_msg->setObjectName(QStringLiteral("spanel_msg"));
    spanel_zoom = new QLabel(status_bar);
    spanel_zoom->setObjectName(QStringLiteral("spanel_zoom"));
    spanel_zoom->setAlignment(Qt::AlignCenter);
    spanel_date = new QLabel(status_bar);
    spanel_date->setObjectName(QStringLiteral("spanel_date"));
    spanel_date->setFixedWidth(DatePanelWidth);
    spanel_date->setAlignment(Qt::AlignCenter);

    status_bar->addWidget(spanel_project);
    // The stretch of 1 gives the message panel the room that the other panels leave.
    status_bar->addWidget(spanel_msg, 1);
    status_bar->addPermanentWidget(spanel_zoom);
    status_bar->addPermanentWidget(spanel_date);
    setStatusBar(status_bar);

    cell->setZoomListener(Guarded(this, &TFormMain::ShowZoom));
    // Another sheet in view: the panel that names the table names it too.
    cell->setSheetListener([this](int) {
        // The prefix has to stay the same as the one ShowShownTable writes. Other texts, such as
        // the message after opening a volume, are not overwritten by a change of sheet.
        if (spanel_msg->text().startsWith(QStringLiteral("当前表格：")))
            ShowShownTable();
    });
    // Fills the panel at once, rather than waiting for the control to report a first change.
    ShowZoom(1.0);
}

// Rounds rather than cuts off: a factor of 1.15 times 100 comes out just under 115 in floating
// point and would otherwise show as 114%.
void TFormMain::ShowZoom(double zoom)
{
    spanel_zoom->setText(QStringLiteral("缩放 %1%").arg(qRound(zoom * 100)));
}

// Makes the dialog on first use and hands out the same one afterwards, so it keeps its settings
// between openings. The destructor deletes it.
QFileDialog& TFormMain::OpenDialog()
{
    if (dialog_open)
        return *dialog_open;
    dialog_open = new QFileDialog(this, QStringLiteral("打开"));
    dialog_open->setObjectName(QStringLiteral("dialog_open"));
    // Qt's own dialog: it follows the application's look and its Chinese texts.
    dialog_open->setOption(QFileDialog::DontUseNativeDialog);
    dialog_open->setAcceptMode(QFileDialog::AcceptOpen);
    dialog_open->setFileMode(QFileDialog::ExistingFile);
    dialog_open->setNameFilter(QStringLiteral("泽坤组卷文件 (*.zkv4)"));
    dialog_open->setDefaultSuffix(QStringLiteral("zkv4"));
    // The dialog does not take ownership of the provider; fileTypes keeps it and has to live as
    // long as the dialog.
    dialog_open->setIconProvider(fileTypes.get());
    // Enter on the name field's completion list accepts the dialog, and the
    // list, a window of its own, would stay over the main window.
    connect(dialog_open, &QDialog::finished, dialog_open, [dialog = dialog_open] {
        // Looked up each time the dialog closes, so completers that came into being while it was
        // open are found too.
        for (QCompleter* completer : dialog->findChildren<QCompleter*>())
            if (QAbstractItemView* list = completer->popup())
                list->hide();
    });
    return *dialog_open;
}

// Takes the first folder that exists: the one from the environment, then the documents, then the
// home folder. The documents path is tested as well, since Qt can name a folder that is not there.
// menu_openClick asks for this only while strLastFolder is empty.
QString TFormMain::OpenDialogStartFolder()
{
    // scripts/run points it at the demo volume.
    const QString given = qEnvironmentVariable(OpenFolderEnv);
    if (!given.isEmpty() && QFileInfo(given).isDir())
        return given;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void TFormMain::FormCreate()
{
    // Adds the maximized flag to whatever state is set already instead of replacing it.
    setWindowState(windowState() | Qt::WindowMaximized);
    cell->LocalizeControl(LocaleChinesePrc);
}

void TFormMain::Timer1Timer()
{
    ShowClock(QDateTime::currentDateTime());
}

void TFormMain::ShowClock(const QDateTime& now)
{
    // Passes the window's own locale, in place of the system locale that the function would use by
    // default.
    const QString text = FormatStatusDateTime(now, locale());
    // Some locales spell dates longer than the panel's usual width: the panel
    // grows to the text, and never shrinks back, so it does not jitter.
    const int needed = spanel_date->fontMetrics().horizontalAdvance(text) +
                       2 * spanel_date->margin() + 2 * spanel_date->frameWidth() + DatePanelPadding;
    // setFixedWidth sets the minimum as well, so minimumWidth() reads back the present width. From
    // 120, a text needing 150 widens the panel to 150, and a later one needing 140 leaves it
    // there.
    if (needed > spanel_date->minimumWidth())
        spanel_date->setFixedWidth(needed);
    spanel_date->setText(text);
}

void TFormMain::menu_openClick()
{
    QFileDialog& dialog = OpenDialog();
    // Beside the last volume chosen in this run; the documents before that.
    dialog.setDirectory(strLastFolder.isEmpty() ? OpenDialogStartFolder() : strLastFolder);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return;
    // Remembered before the volume is opened, so the next dialog starts in this folder even when
    // the file turns out to be unreadable. A cancelled dialog returns earlier and leaves the
    // folder as it was.
    strLastFolder = QFileInfo(files.first()).absolutePath();
    OpenVolume(files.first());
}

void TFormMain::ShowStatusMessage(const QString& text)
{
    spanel_msg->setText(text);
}

// Puts the panel back to its resting text after a passing message: the find hint and the print
// commands end here. With no table the panel goes empty; a table of several sheets reads "当前表格："
// with its name, then " · 工作表 " with the sheet's label.
void TFormMain::ShowShownTable()
{
    if (strShownTable.isEmpty()) {
        spanel_msg->clear();
        return;
    }
    QString text = QStringLiteral("当前表格：") + strShownTable;
    // A table of several sheets: which one is in view.
    if (const QString sheet = cell->currentSheetLabel(); !sheet.isEmpty())
        text += QStringLiteral(" · 工作表 ") + sheet;
    spanel_msg->setText(text);
}

// Builds the title anew from the application's name, the volume's file name and the table's name,
// leaving out what is not there. Nothing here watches those values, so whoever changes one has to
// call this afterwards, as OpenVolume and CloseVolume do.
void TFormMain::ShowWindowTitle()
{
    QString title = AppTitle;
    if (DataModule1.pDataBase && !DataModule1.strVolumePath.isEmpty())
        title += QStringLiteral(" – ") + QFileInfo(DataModule1.strVolumePath).fileName();
    if (!strShownTable.isEmpty())
        title += QStringLiteral(" – ") + strShownTable;
    setWindowTitle(title);
}

void TFormMain::menu_coseClick()
{
    // Both panels are emptied here for a close from the menu. OpenVolume also goes through
    // CloseVolume, but writes its own texts into them afterwards.
    spanel_msg->clear();
    spanel_project->clear();
    CloseVolume();
}

void TFormMain::menu_exitClick()
{
    // Goes through closeEvent, so leaving by the menu closes the volume just as the window's close
    // button does.
    close();
}

void TFormMain::menu_manualClick()
{
    // One window for the run, raised again when asked for again.
    if (!wnd_manual)
        wnd_manual = new TManualWindow(this);
    // show alone would leave a manual that is already open behind other windows, hence the raise
    // and the activation.
    wnd_manual->show();
    wnd_manual->raise();
    wnd_manual->activateWindow();
}

void TFormMain::menu_aboutClick()
{
    ShowAboutBox(this);
}

// Works in two halves. Up to the call of CloseVolume, the results stay in locals, so an error, a
// stopped read or a false from keys.Run leaves the open volume in place. After it the old volume
// is gone and the locals are handed over.
void TFormMain::OpenVolume(const QString& path)
{
    // Everything that can fail is read before the open volume is let go, so a
    // file that cannot be read leaves the window as it was.
    std::unique_ptr<TDataBase> db;
    // Declared after db, so that on an early return it is destroyed before the database it was
    // made from.
    std::unique_ptr<TProjectTreeReader> reader;
    std::vector<QIcon> images;
    std::vector<TTreeNodeRow> roots;
    TTreeNodeRows rootChildren({});
    const TTreeNodeRows* whole = nullptr;
    bool bOpened = false;
    try {
        // Turns the path into the 8-bit file name encoding that Qt uses on this platform.
        const std::string file = QFile::encodeName(path).toStdString();
        // A file that is certainly no volume needs no key.
        if (const auto notVolume = CheckNotAVolume(file))
            throw ENotAVolume(notVolume->kind, notVolume->reason);
        bool bWholeAtOpen = false;
        bOpened = keys.Run(
            [&](const VolumeKey& key) {
                db = std::make_unique<TDataBase>(file, &key);
                images = ReadNodeImages(*db);
                reader = std::make_unique<TProjectTreeReader>(*db);
                // The reader's plan picks the way to read: the whole tree now, or the top two
                // levels now and the rest as nodes are opened.
                bWholeAtOpen = reader->Plan().bWholeAtOpen;
            },
            path);
        if (bOpened && bWholeAtOpen) {
            whole = treeRead->Await(*reader);
            // Stopped: the window stays as it is now.
            if (!whole)
                return;
            // Top-level nodes are the rows whose parent id is 0, in both ways of reading.
            roots = reader->Children(0);
        } else if (bOpened) {
            roots = reader->Children(0);
            std::vector<std::int32_t> ids;
            ids.reserve(roots.size());
            for (const TTreeNodeRow& row : roots)
                ids.push_back(row.ID);
            // One call fetches the children of all the top nodes together. With them in the model,
            // each top node is known to have children or not before it is opened.
            rootChildren = reader->ChildrenOf(std::move(ids));
        }
    } catch (...) {
        RethrowInVolumeFile(path);
    }
    if (!bOpened)
        return;

    // Has to come before the handover: it drops the module's reader and database, and would take
    // the new ones with it if they were stored first.
    CloseVolume();
    DataModule1.pDataBase = std::move(db);
    // Only the ownership moves; the reader itself stays at its address, so pointers to it remain
    // good.
    DataModule1.KeepTreeReader(std::move(reader));
    DataModule1.strVolumePath = path;
    tv_project->ProjectModel()->SetImages(std::move(images));
    // Either source holds the children of every top node; AddTopLevelNodes picks them out by the
    // node's ID.
    AddTopLevelNodes(roots, whole ? *whole : rootChildren);
    spanel_project->setText(QStringLiteral("当前打开组卷：") + QFileInfo(path).fileName());
    ShowStatusMessage(QStringLiteral("已打开组卷 %1").arg(QFileInfo(path).fileName()));
    ShowWindowTitle();
    // Comes after the nodes are added, because the pane's width is measured from the names shown.
    FitTreePane();
    tv_project->setFocus();
}

// Also runs when no volume is open, where the resets find nothing to release. The order matters:
// what reads from the database is stopped and let go before the database itself.
void TFormMain::CloseVolume()
{
    // Forgets the shown table first, so whatever rebuilds a text from here on no longer names it.
    iShownObject = 0;
    strShownTable.clear();
    // The read works through the tree reader, so it has to end before the reader is dropped on the
    // next line.
    treeRead->Stop();
    DataModule1.DropTreeReader();
    ShowNoTable();
    tv_project->ProjectModel()->Clear();
    // Comes after the reader is dropped, the table put away and the model cleared, so none of
    // those steps runs with the database already gone.
    DataModule1.pDataBase.reset();
    DataModule1.strVolumePath.clear();
    // Last, since the title is made from the path and table name cleared above; only the
    // application's name is left in it.
    ShowWindowTitle();
}

void TFormMain::FormClose()
{
    CloseVolume();
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // The volume is closed before the base class handles the event, while the window's widgets
    // still exist for CloseVolume to update.
    RunHandler([this] { FormClose(); });
    QMainWindow::closeEvent(event);
}

// Hears the events of objects the filter is installed on and acts only on key presses in the tree.
// The result comes from the base class rather than being true, as true would keep the key from the
// tree.
bool TFormMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tv_project && event->type() == QEvent::KeyPress) {
        // The cast holds because the event's type was tested just before.
        const auto* key = static_cast<QKeyEvent*>(event);
        RunHandler([&] { tv_projectKeyDown(key->key(), key->modifiers()); });
    }
    // Every key keeps its usual effect in the tree.
    return QMainWindow::eventFilter(watched, event);
}
