#pragma once

#include "DataProvider/tree/TreeNodeRows.h"
#include "ISheetControl.h"
#include "app/keys/KeySession.h"

#include <QDateTime>
#include <QIcon>
#include <QMainWindow>
#include <QModelIndex>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QFileDialog;
class QGroupBox;
class QLabel;
class QMenu;
class QSplitter;
class QStatusBar;
class QTimer;
class QToolBar;
class TDataBase;
class TDataModule1;
class TFileTypeNames;
class TFindBar;
class TManualWindow;
class TProjectTree;
class TWholeTreeRead;
class TWelcomePanel;
struct TNodePath;

// The main window: menus, the project tree, the table display and the status
// bar. The windows reach the volume only through the data module.
class TFormMain : public QMainWindow
{
    Q_OBJECT

public:
    // The window owns the sheet control it is given and shows it in its right pane.
    TFormMain(TDataModule1& dataModule, std::unique_ptr<ISheetControl> control,
              QWidget* parent = nullptr);
    ~TFormMain() override;

    // ---- volume
    void OpenVolume(const QString& path);
    void CloseVolume();
    // Where the open dialog starts until a volume has been chosen in this run:
    // the folder the environment names in OpenFolderEnv, else the user's
    // documents folder, else home.
    static QString OpenDialogStartFolder();
    static constexpr const char* OpenFolderEnv = "ZKVIEWER_OPEN_FOLDER";

    // ---- status bar
    // The middle panel: what the viewer did last ("已打开组卷 甲.zkv4", a print
    // job, a batch's result). The close command empties it.
    void ShowStatusMessage(const QString& text);
    // The middle panel names the table in view ("当前表格：name"), or is
    // emptied when none is; a print's or export's message stands until then.
    void ShowShownTable();
    // What the middle panel says after a find selected a table not in view.
    static QString FindHint() { return QStringLiteral("按 Enter 显示该表格"); }
    // The window's title: the program, the volume's file and the table in view,
    // as far as they are open.
    void ShowWindowTitle();
    // The clock panel at the given moment, wide enough for its text.
    void ShowClock(const QDateTime& now);
    // The zoom panel: the shown table's zoom (1.0 is 100 %).
    void ShowZoom(double zoom);

    // ---- project tree
    void LoadNodeImages();
    // Appends the children of parentId under parent (the top level when invalid).
    void LoadChildNodes(const QModelIndex& parent, std::int32_t parentId, bool withPlaceholder);

    // ---- find
    // The next node (the previous, going back) after the current one whose
    // name contains text, over the whole tree: the way to it is opened and it
    // is selected. The find bar says when the search went round or found nothing.
    bool FindInTree(const QString& text, bool forward);
    // The next cell of the table in view, across its sheets, whose text
    // contains text: the table moves its cursor there and scrolls it into view.
    bool FindInTable(const QString& text, bool forward);

    // ---- table display
    void ApplyCellOptions();
    void ShowColumnLabels(bool show);
    void ShowRowLabels(bool show);

    TDataModule1& DataModule1;
    // The sheet control the window owns and shows in its right pane.
    ISheetControl& Control() const noexcept { return *cell; }
    // The open dialog ("dialog_open"), made when first needed: a file dialog
    // costs a start that never shows it a good part of its time.
    QFileDialog& OpenDialog();

    // The node pictures of the open volume, by position (the tree's model holds them).
    const std::vector<QIcon>& ImageList1() const;

public slots:
    void menu_openClick();
    void menu_coseClick();
    void menu_print_setupClick();
    // 页面设置: the run's page set-up for every later print and preview.
    void menu_page_setupClick();
    void menu_print_cellClick();
    void menu_print_formatClick();
    // Previews of what print current and overlay print would print.
    void menu_print_previewClick();
    void menu_format_previewClick();
    void menu_printClick();
    void menu_export_xlsxClick();
    void menu_exitClick();
    void menu_expand_allClick();
    void menu_expandClick();
    void menu_collapse_allClick();
    void menu_collaspeClick();
    void menu_rowClick();
    void menu_colClick();
    // 帮助: the manual (F1) in a window of its own, and what the viewer is made of.
    void menu_manualClick();
    void menu_aboutClick();

    void tv_projectExpanding(const QModelIndex& node);
    void tv_projectExpandedOrCollapsed(const QModelIndex& node);
    void tv_projectDblClick();
    void tv_projectKeyDown(int key, Qt::KeyboardModifiers shift);
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- components, named as the form names them; others find them by
    // their object names.
    std::unique_ptr<ISheetControl> cell;

    QMenu* menu_file = nullptr;
    QAction* menu_open = nullptr;
    QAction* menu_cose = nullptr;
    QAction* menu_print_setup = nullptr;
    QAction* menu_page_setup = nullptr;
    QAction* menu_print_cell = nullptr;
    QAction* menu_print_format = nullptr;
    QAction* menu_print_preview = nullptr;
    QAction* menu_format_preview = nullptr;
    QAction* menu_print = nullptr;
    QAction* menu_export_xlsx = nullptr;
    QAction* menu_exit = nullptr;
    QMenu* menu_tree = nullptr;
    QAction* menu_expand_all = nullptr;
    QAction* menu_expand = nullptr;
    QAction* menu_collapse_all = nullptr;
    QAction* menu_collaspe = nullptr;
    QMenu* menu_view = nullptr;
    QAction* menu_row = nullptr;
    QAction* menu_col = nullptr;
    QMenu* menu_help = nullptr;
    QAction* menu_manual = nullptr;
    QAction* menu_about = nullptr;
    TManualWindow* wnd_manual = nullptr;

    // Keys of the whole window, whatever has the focus: the zoom of the table
    // in view (Ctrl+=, Ctrl+-, Ctrl+0).
    QAction* act_zoom_in = nullptr;
    QAction* act_zoom_out = nullptr;
    QAction* act_zoom_reset = nullptr;
    // Find (Ctrl+F: in the tree or the table, whichever has the focus), next
    // (F3) and previous (Shift+F3), on the find bar at the window's foot.
    QAction* act_find = nullptr;
    QAction* act_find_next = nullptr;
    QAction* act_find_prev = nullptr;
    QToolBar* tbar_find = nullptr;
    TFindBar* find_bar = nullptr;

    QGroupBox* grp_project = nullptr;
    TProjectTree* tv_project = nullptr;
    QSplitter* spSkinSplitter1 = nullptr;
    TWelcomePanel* panelHome = nullptr;
    QStatusBar* status_bar = nullptr;
    QLabel* spanel_project = nullptr;
    QLabel* spanel_msg = nullptr;
    QLabel* spanel_zoom = nullptr;
    QLabel* spanel_date = nullptr;
    QTimer* Timer1 = nullptr;
    QFileDialog* dialog_open = nullptr;

    void BuildMenus();
    void BuildPanes();
    void BuildStatusBar();
    void BuildWindowKeys();
    void BuildFindBar();
    void FormCreate();
    void FormClose();

    std::vector<TTreeNodeRow> ReadChildRows(std::int32_t parentId) const;
    // The whole tree of the open volume, read off the window's thread while
    // the status bar counts its rows; null when none is open or the read was
    // stopped (Esc, closing the volume). The read's error passes out.
    const TTreeNodeRows* AwaitWholeTree();
    // The top level with its children, so that each node shows an expand
    // button exactly when it has children.
    void AddTopLevelNodes(const std::vector<TTreeNodeRow>& roots, const TTreeNodeRows& children);
    // Gives the tree pane the width of the names in view, within bounds,
    // until the user drags it to a width of their own.
    void FitTreePane();
    bool bTreePaneDragged = false;
    void OnItemExpanded(const QModelIndex& node);
    void OnItemCollapsed(const QModelIndex& node);
    // Expands node if it has children, or collapses it, and applies the picture rule.
    void SetNodeExpanded(const QModelIndex& node, bool expand);

    // The sheet control while it shows a table, else null.
    ISheetControl* ShownTable() const;

    // Opens the find bar for the tree or the table, whichever has the focus.
    void StartFind();
    void FindAgain(bool forward);
    void CloseFind();
    // Where a node of the tree view sits among the records, level by level.
    std::vector<int> NodePosition(const QModelIndex& node) const;
    // Opens the way to the node at path, reading from tree; null when the
    // view's nodes do not match the path (the file changed since tree was read).
    QModelIndex RevealNode(const TNodePath& path, const TTreeNodeRows& tree);

    // Whether a table is in view; says so in the status bar when none is.
    bool TableShown();
    // Reads a table into the control and shows it; false when there is none.
    bool ShowTable(std::int32_t objectId);
    // After others used the control: the table shown before is read again,
    // or the control is emptied when none was. A table that cannot be read
    // again is shown no more, and the status bar says why.
    void ShowTableAgain() noexcept;
    // The welcome panel in place of the table; the control emptied.
    void ShowNoTable();

    // The whole-tree read the tree commands wait for, its rows counted in the
    // status bar.
    TWholeTreeRead* treeRead = nullptr;
    void BuildTreeRead();
    // The folder of the volume chosen last in the open dialog; empty until one is.
    QString strLastFolder;
    TKeySession keys;
    std::unique_ptr<TFileTypeNames> fileTypes;
    // The table the control shows (0: none), shown again after a batch, and
    // its node's name.
    std::int32_t iShownObject = 0;
    QString strShownTable;
};
