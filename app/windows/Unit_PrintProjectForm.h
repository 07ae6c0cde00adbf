#pragma once

#include "app/printing/BatchService.h"

#include <QByteArray>
#include <QDialog>
#include <QIcon>
#include <QModelIndex>

#include <cstdint>
#include <vector>

class ISheetControl;
class QAction;
class QFrame;
class QPushButton;
class QToolButton;
class TDataModule1;
class TPrintTree;
class TWrappedLabel;

// The project print dialog "打印工程": the volume's whole tree with a check box
// at every node, and two batch commands that print every checked table
// through the main window's sheet control, normally or in overlay mode. Esc
// stops a running batch and closes the dialog; 停止 stops it and keeps the
// dialog with its marks. Everything works from the keyboard: Tab reaches each
// tool button, Space toggles the current node's mark, Ctrl+P prints and
// Ctrl+Shift+P prints in overlay mode.
class TFormPrintProject : public QDialog
{
    Q_OBJECT

public:
    // Reads the whole tree; a failing query leaves the constructor, so no
    // dialog is shown. The sheet control is borrowed, not owned.
    TFormPrintProject(QWidget* owner, TDataModule1& dataModule, ISheetControl* cell,
                      bool showColLabels, bool showRowLabels);
    ~TFormPrintProject() override;

    // What loading a node's table came to.
    using TLoadOutcome = TBatchService::TLoadOutcome;

    void LoadNodeImages();
    // Adds the whole subtree of parentId under parent (the top level when invalid).
    void LoadNodeTree(const QModelIndex& parent, std::int32_t parentId);
    void UpdateParentChecks(const QModelIndex& node);
    void SetChildChecks(const QModelIndex& node);
    // Loads the node's table into the control and sets it up; document keeps
    // the bytes until the table has printed.
    TLoadOutcome LoadNodeTable(const QModelIndex& node, QByteArray& document);
    void ApplyColumnLabels(bool show);
    void ApplyRowLabels(bool show);

    // A batch is running (and is letting events through).
    bool IsPrinting() const noexcept { return bPrinting; }
    // A batch loaded some table into the control: what it showed is gone.
    bool LoadedTables() const noexcept { return bLoadedTables; }

    // The sheet control the batches print through, and the label settings
    // handed in.
    ISheetControl* Cell() const noexcept { return pCell; }
    bool ShowsColLabels() const noexcept { return bShowColLabels; }
    bool ShowsRowLabels() const noexcept { return bShowRowLabels; }
    // Whether a stop was asked for since the dialog was built.
    bool StopRequested() const noexcept { return bStopPrint; }

    // The node pictures of the volume, by position (the tree's model holds them).
    const std::vector<QIcon>& ImageList1() const;

public slots:
    void tv_projectMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void tv_projectExpandedOrCollapsed(const QModelIndex& node);
    // The mark of node toggled as a click on its box toggles it.
    void ToggleCheck(const QModelIndex& node);
    void tbtn_check_allClick();
    void tbtn_uncheck_allClick();
    void tbtn_expand_allClick();
    void tbtn_collapse_allClick();
    void Button1Click();
    // Stops a running batch after its table in hand; the dialog stays.
    void btn_stopClick();
    void tbtn_printClick();
    void tbtn_print_formatClick();
    void ExportPdf(bool overlay);
    void ExportArchiveVolume();
    void ExportXlsx();
    void PreviewChecked(bool overlay);

    // Esc, and any other way of closing, goes through Button1.
    void reject() override;

signals:
    // A batch's progress and outcome, for the main window's status bar.
    void StatusMessage(const QString& text);
    // A print batch starts with the borrowed control, and hands it back; when
    // it loaded tables, the control no longer holds what its window showed.
    void BatchStarted();
    void BatchEnded(bool loadedTables);

protected:
    void showEvent(QShowEvent* event) override;
    // Down (or Alt+Down, F4) on a tool button with a menu opens the menu.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- as the form names them
    TDataModule1& DataModule1;
    ISheetControl* pCell;
    bool bShowColLabels;
    bool bShowRowLabels;
    // The stop request of a running batch: cleared when the dialog is built, set by Esc.
    bool bStopPrint = false;

    // ---- the form's components; others find them by their object names.
    QWidget* spSkinToolBar1 = nullptr;
    QToolButton* tbtn_check_all = nullptr;
    QFrame* spSkinBevel1 = nullptr;
    QToolButton* tbtn_uncheck_all = nullptr;
    QFrame* spSkinBevel2 = nullptr;
    QToolButton* tbtn_expand_all = nullptr;
    QToolButton* tbtn_collapse_all = nullptr;
    QFrame* spSkinBevel3 = nullptr;
    QToolButton* tbtn_print = nullptr;
    QFrame* spSkinBevel4 = nullptr;
    QToolButton* tbtn_print_format = nullptr;
    // 导出PDF…: the checked tables into one bookmarked PDF, normally or in
    // overlay mode, as the two print buttons print them.
    QFrame* spSkinBevel5 = nullptr;
    QToolButton* tbtn_export_pdf = nullptr;
    QAction* act_export_pdf = nullptr;
    QAction* act_export_pdf_format = nullptr;
    // 导出归档案卷…: the checked tables as one 案卷, cover, list and numbered pages.
    QAction* act_export_archive = nullptr;
    QAction* act_export_xlsx = nullptr;
    // 预览…: the checked tables as one document, as either print button
    // would print them.
    QFrame* spSkinBevel6 = nullptr;
    QToolButton* tbtn_preview = nullptr;
    QAction* act_preview = nullptr;
    QAction* act_preview_format = nullptr;
    QPushButton* Button1 = nullptr;
    // Below the tree: where a batch stands ("正在打印 3/17：name") and what it
    // came to, in as many lines as it needs, and 停止 while a batch prints.
    QWidget* pnl_status = nullptr;
    TWrappedLabel* lbl_progress = nullptr;
    QPushButton* btn_stop = nullptr;
    TPrintTree* tv_project = nullptr;

    class TBatch;

    void BuildToolBar();
    void BuildTree();
    void BuildStatusLine();
    void BuildKeys();
    void SetAllStates(int state);
    void PrintBatch(bool overlay);
    // The batch's work, on the volume and control of this dialog.
    TBatchService Service() const;
    // The nodes that pass the test now, in tree order, as a batch takes them.
    std::vector<TBatchTable> CheckedTables() const;
    void ShowProgress(const QString& text);

    bool bPrinting = false;
    bool bCloseAfterBatch = false;
    bool bLoadedTables = false;
    bool bPlaced = false;
};
