/*
 * Shows a modal dialog in which the user ticks tables in the project tree and prints, exports or
 * previews them as one batch. The constructor builds the widgets, then fills the tree; signals
 * reach the commands through guarded handlers. Each batch command first tests that none is running
 * and a volume is open, then holds a TBatch, whose bPrinting flag keeps the marks still and the
 * other commands out. Print and preview copy the ticks into a list beforehand, while the exports
 * read them from the tree's model. bStopPrint and bCloseAfterBatch carry a stop or a close asked
 * for during a batch to the point where it can take effect.
 */
#include "app/windows/Unit_PrintProjectForm.h"

#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/tree/TreeWalk.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "ISheetControl.h"
#include "PrintPreview.h"
#include "app/display/CellSetup.h"
#include "app/errors/GuardedBlock.h"
#include "app/errors/GuardedHandler.h"
#include "app/printing/BatchPdf.h"
#include "app/printing/PdfArchiveExport.h"
#include "app/printing/WorkbookExport.h"
#include "app/tree/NodeImages.h"
#include "app/tree/NodeLook.h"
#include "app/tree/PrintProjectGlyphs.h"
#include "app/tree/PrintTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/WrappedLabel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

// The size of the dialog's inside, given to setFixedSize; the window frame comes on top of it, so
// centring has to go by the frame's own geometry.
constexpr int ClientWidth = 688;
constexpr int ClientHeight = 453;

// The nodes from the top of the tree down to node, for the batch's bookmarks.
std::vector<TBatchPdf::TTreeStep> TreePath(const QModelIndex& node)
{
    // The climb ends at the invalid index above the top level, so the steps come out lowest first:
    // for a table C in B in A the loop gathers C, B, A and the reversal makes it A, B, C. An
    // invalid node gives an empty path. Each step carries the index's internal id beside the name,
    // so it does not rest on the name alone.
    std::vector<TBatchPdf::TTreeStep> path;
    for (QModelIndex at = node; at.isValid(); at = at.parent())
        path.push_back({at.internalId(), at.data().toString()});
    std::reverse(path.begin(), path.end());
    return path;
}

} // namespace

// Marks a batch as running for its whole length: the other commands stay out
// of the control meanwhile, and an Esc that came during it closes the dialog
// once the batch has returned, however it returned.
class TFormPrintProject::TBatch
{
public:
    // withStop: the batch asks whether to go on before each table, so 停止 shows.
    explicit TBatch(TFormPrintProject& form, bool withStop = false) : rForm(form)
    {
        // The flag matters more than the disabled buttons: shortcuts and the tree's own signals do
        // not pass through the buttons, and their handlers are held back by testing bPrinting.
        rForm.bPrinting = true;
        SetCommandsEnabled(false);
        rForm.btn_stop->setVisible(withStop);
    }
    // Not copyable, because the end of a copy would clear the flag and enable the commands while
    // the batch still runs.
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;
    ~TBatch()
    {
        // The running state is taken back completely before a postponed close is carried out. The
        // mark for that close is cleared before done(), or the dialog, if shown again, would close
        // after its next batch too.
        rForm.bPrinting = false;
        rForm.btn_stop->hide();
        SetCommandsEnabled(true);
        if (rForm.bCloseAfterBatch) {
            rForm.bCloseAfterBatch = false;
            rForm.done(QDialog::Rejected);
        }
    }

private:
    // Button1 and btn_stop are left out on purpose: Esc and 停止 must still work during a batch, and
    // click() does nothing on a disabled button.
    void SetCommandsEnabled(bool enabled)
    {
        for (QToolButton* button :
             {rForm.tbtn_check_all, rForm.tbtn_uncheck_all, rForm.tbtn_expand_all,
              rForm.tbtn_collapse_all, rForm.tbtn_print, rForm.tbtn_print_format,
              rForm.tbtn_export_pdf, rForm.tbtn_preview})
            button->setEnabled(enabled);
    }

    // The form must outlive the batch, which holds because each batch is a local of one of the
    // form's own methods.
    TFormPrintProject& rForm;
};

// The sheet control is borrowed and may be null: printing and preview then do nothing, while the
// PDF and archive exports go on with default print choices. The window flags ask for a title but
// no close button; Esc leaves the dialog by way of reject().
TFormPrintProject::TFormPrintProject(QWidget* owner, TDataModule1& dataModule, ISheetControl* cell,
                                     bool showColLabels, bool showRowLabels)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      DataModule1(dataModule), pCell(cell), bShowColLabels(showColLabels),
      bShowRowLabels(showRowLabels)
{
    setObjectName(QStringLiteral("FormPrintProject"));
    setWindowTitle(QStringLiteral("打印工程"));
    setModal(true);
    setFixedSize(ClientWidth, ClientHeight);
    // The keys come last because BuildKeys chains the tab order through widgets that the three
    // calls before it create.
    BuildToolBar();
    BuildTree();
    BuildStatusLine();
    BuildKeys();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(spSkinToolBar1);
    layout->addWidget(tv_project, 1);
    layout->addWidget(pnl_status);

    bStopPrint = false;
    // An invalid parent and parent id 0 stand for the top level, so the whole tree is in the model
    // before the dialog is first shown, and the expand handler has nothing to load.
    LoadNodeImages();
    LoadNodeTree({}, 0);
}

TFormPrintProject::~TFormPrintProject() = default;

// Both helpers append to the same row, so the order of the calls is the order on screen. The
// signals are connected at the end, when the buttons and actions all exist.
void TFormPrintProject::BuildToolBar()
{
    spSkinToolBar1 = new QWidget(this);
    spSkinToolBar1->setObjectName(QStringLiteral("spSkinToolBar1"));
    auto* row = new QHBoxLayout(spSkinToolBar1);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(0);

    // Each button says what it does under its glyph; the hints stay as they were.
    const auto button = [this, row](const char* name, const QString& text, const QString& hint,
                                    const QIcon& glyph) {
        auto* made = new QToolButton(spSkinToolBar1);
        made->setObjectName(QString::fromLatin1(name));
        made->setText(text);
        made->setToolTip(hint);
        made->setIcon(glyph);
        made->setIconSize(QSize(PrintGlyphSize, PrintGlyphSize));
        made->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        made->setAutoRaise(true);
        // Tab reaches the button, but a mouse click does not take the focus to it, so the tree
        // keeps the keyboard after a click on the bar.
        made->setFocusPolicy(Qt::TabFocus);
        row->addWidget(made);
        return made;
    };
    const auto bevel = [this, row](const char* name) {
        auto* made = new QFrame(spSkinToolBar1);
        made->setObjectName(QString::fromLatin1(name));
        made->setFrameShape(QFrame::VLine);
        made->setFrameShadow(QFrame::Sunken);
        made->setFixedWidth(8);
        row->addWidget(made);
        return made;
    };

    tbtn_check_all = button("tbtn_check_all", QStringLiteral("全部选中"),
                            QStringLiteral("全部选择"), CheckAllGlyph());
    spSkinBevel1 = bevel("spSkinBevel1");
    tbtn_uncheck_all = button("tbtn_uncheck_all", QStringLiteral("全部取消"),
                              QStringLiteral("全部不选"), UncheckAllGlyph());
    spSkinBevel2 = bevel("spSkinBevel2");
    tbtn_expand_all = button("tbtn_expand_all", QStringLiteral("全部展开"),
                             QStringLiteral("全部展开"), ExpandAllGlyph());
    tbtn_collapse_all = button("tbtn_collapse_all", QStringLiteral("全部折叠"),
                               QStringLiteral("全部折叠"), CollapseAllGlyph());
    spSkinBevel3 = bevel("spSkinBevel3");
    tbtn_print = button("tbtn_print", QStringLiteral("打印"), QStringLiteral("打印"), PrintGlyph());
    spSkinBevel4 = bevel("spSkinBevel4");
    tbtn_print_format = button("tbtn_print_format", QStringLiteral("套打"), QStringLiteral("套打"),
                               PrintFormatGlyph());

    const auto item = [](QMenu* menu, const char* name, const QString& text) {
        QAction* made = menu->addAction(text);
        made->setObjectName(QString::fromLatin1(name));
        return made;
    };

    spSkinBevel5 = bevel("spSkinBevel5");
    const QIcon saveGlyph = style()->standardIcon(QStyle::SP_DialogSaveButton);
    tbtn_export_pdf = button("tbtn_export_pdf", QStringLiteral("导出PDF…"),
                             QStringLiteral("导出PDF…"), saveGlyph);
    // The face of the button runs the default action and the arrow beside it opens the menu, so a
    // plain click exports without overlay.
    tbtn_export_pdf->setPopupMode(QToolButton::MenuButtonPopup);
    auto* exportMenu = new QMenu(tbtn_export_pdf);
    act_export_pdf = item(exportMenu, "act_export_pdf", QStringLiteral("导出PDF…"));
    act_export_pdf_format =
        item(exportMenu, "act_export_pdf_format", QStringLiteral("套打导出PDF…"));
    act_export_archive = item(exportMenu, "act_export_archive", QStringLiteral("导出归档案卷…"));
    act_export_xlsx = item(exportMenu, "act_export_xlsx", QStringLiteral("导出Excel…"));
    tbtn_export_pdf->setMenu(exportMenu);
    // A default action hands its own text, icon and tool tip to the button. The action has no
    // icon, so the glyph and the hint are set after this call; set before it, they would be lost.
    tbtn_export_pdf->setDefaultAction(act_export_pdf);
    tbtn_export_pdf->setIcon(saveGlyph);
    tbtn_export_pdf->setToolTip(QStringLiteral("导出PDF…"));

    spSkinBevel6 = bevel("spSkinBevel6");
    const QIcon previewGlyph = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    tbtn_preview = button("tbtn_preview", QStringLiteral("打印预览"), QStringLiteral("打印预览"),
                          previewGlyph);
    tbtn_preview->setPopupMode(QToolButton::MenuButtonPopup);
    auto* previewMenu = new QMenu(tbtn_preview);
    act_preview = item(previewMenu, "act_preview", QStringLiteral("打印预览"));
    act_preview_format = item(previewMenu, "act_preview_format", QStringLiteral("套打预览"));
    tbtn_preview->setMenu(previewMenu);
    // As with the export button, the icon and hint have to follow the default action.
    tbtn_preview->setDefaultAction(act_preview);
    tbtn_preview->setIcon(previewGlyph);
    tbtn_preview->setToolTip(QStringLiteral("打印预览"));
    // Lets eventFilter see the key presses of the two buttons with menus, so that their menus open
    // from the keyboard as well.
    for (QToolButton* withMenu : {tbtn_export_pdf, tbtn_preview})
        withMenu->installEventFilter(this);
    row->addStretch(1);

    // Never seen; Esc presses it. Not a default button, so Enter does not.
    // Outside the row's layout, at its own place.
    Button1 = new QPushButton(spSkinToolBar1);
    Button1->setObjectName(QStringLiteral("Button1"));
    // One pixel wide at x = -10, the button lies wholly left of the bar's edge and is clipped
    // away, yet it stays enabled, which click() in reject() needs.
    Button1->setGeometry(-10, 16, 1, 1);
    Button1->setFocusPolicy(Qt::NoFocus);
    Button1->setAutoDefault(false);
    Button1->setDefault(false);

    connect(tbtn_check_all, &QToolButton::clicked, this,
            Guarded(this, &TFormPrintProject::tbtn_check_allClick));
    connect(tbtn_uncheck_all, &QToolButton::clicked, this,
            Guarded(this, &TFormPrintProject::tbtn_uncheck_allClick));
    connect(tbtn_expand_all, &QToolButton::clicked, this,
            Guarded(this, &TFormPrintProject::tbtn_expand_allClick));
    connect(tbtn_collapse_all, &QToolButton::clicked, this,
            Guarded(this, &TFormPrintProject::tbtn_collapse_allClick));
    connect(tbtn_print, &QToolButton::clicked, this,
            Guarded(this, &TFormPrintProject::tbtn_printClick));
    connect(tbtn_print_format, &QToolButton::clicked, this,
            Guarded(this, &TFormPrintProject::tbtn_print_formatClick));
    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TFormPrintProject::Button1Click));
    // The menu actions are connected, not the clicks of tbtn_export_pdf and tbtn_preview: a click
    // there already triggers the default action, and a second connection would run the command
    // twice. The bool handed on is the overlay choice, not the checked flag that triggered()
    // carries.
    connect(act_export_pdf, &QAction::triggered, this,
            [this] { RunHandler([this] { ExportPdf(false); }); });
    connect(act_export_pdf_format, &QAction::triggered, this,
            [this] { RunHandler([this] { ExportPdf(true); }); });
    connect(act_export_archive, &QAction::triggered, this,
            [this] { RunHandler([this] { ExportArchiveVolume(); }); });
    connect(act_export_xlsx, &QAction::triggered, this,
            [this] { RunHandler([this] { ExportXlsx(); }); });
    connect(act_preview, &QAction::triggered, this,
            [this] { RunHandler([this] { PreviewChecked(false); }); });
    connect(act_preview_format, &QAction::triggered, this,
            [this] { RunHandler([this] { PreviewChecked(true); }); });
}

void TFormPrintProject::BuildTree()
{
    tv_project = new TPrintTree(this);
    tv_project->setObjectName(QStringLiteral("tv_project"));
    SetUpProjectTreeView(tv_project, new TProjectTreeModel(true));

    // A mouse press brings a position, which still has to be tested against the check mark;
    // toggleRequested already names its node and goes straight to ToggleCheck.
    connect(tv_project, &TPrintTree::mousePressed, this,
            Guarded(this, &TFormPrintProject::tv_projectMouseDown));
    connect(tv_project, &TPrintTree::toggleRequested, this,
            Guarded(this, &TFormPrintProject::ToggleCheck));
    connect(tv_project, &QTreeView::expanded, this,
            Guarded(this, &TFormPrintProject::tv_projectExpandedOrCollapsed));
    connect(tv_project, &QTreeView::collapsed, this,
            Guarded(this, &TFormPrintProject::tv_projectExpandedOrCollapsed));
}

void TFormPrintProject::BuildStatusLine()
{
    pnl_status = new QWidget(this);
    pnl_status->setObjectName(QStringLiteral("pnl_status"));
    auto* row = new QHBoxLayout(pnl_status);
    row->setContentsMargins(6, 3, 6, 3);
    lbl_progress = new TWrappedLabel(pnl_status);
    lbl_progress->setObjectName(QStringLiteral("lbl_progress"));
    // The label takes all the spare width, and 停止 is aligned to the top so that it keeps its place
    // when a long message wraps onto more lines.
    row->addWidget(lbl_progress, 1);
    btn_stop = new QPushButton(QStringLiteral("停止"), pnl_status);
    btn_stop->setObjectName(QStringLiteral("btn_stop"));
    // Push buttons in a dialog are auto-default; without this, Enter pressed elsewhere in the
    // dialog could press 停止 and end a batch.
    btn_stop->setAutoDefault(false);
    // Hidden until a TBatch made with withStop shows it; the end of each batch hides it again.
    btn_stop->hide();
    row->addWidget(btn_stop, 0, Qt::AlignTop);
    connect(btn_stop, &QPushButton::clicked, this,
            Guarded(this, &TFormPrintProject::btn_stopClick));
}

void TFormPrintProject::BuildKeys()
{
    // A shortcut on the dialog works whichever of its widgets has the focus. It calls the handler
    // directly, so a disabled print button does not hold it back; the test in PrintBatch does.
    const auto key = [this](const QKeySequence& sequence, void (TFormPrintProject::*handler)()) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, Guarded(this, handler));
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_P), &TFormPrintProject::tbtn_printClick);
    key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), &TFormPrintProject::tbtn_print_formatClick);

    // Left to right along the tool bar, then the tree, then 停止.
    QWidget* previous = nullptr;
    // setTabOrder links two widgets at a time, so the ten here take nine calls in sequence, the
    // first only serving as the start. The list's type is spelled out because the pointers are of
    // different classes and no common type could be deduced.
    for (QWidget* next : std::initializer_list<QWidget*>{
             tbtn_check_all, tbtn_uncheck_all, tbtn_expand_all, tbtn_collapse_all, tbtn_print,
             tbtn_print_format, tbtn_export_pdf, tbtn_preview, tv_project, btn_stop}) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    }
}

bool TFormPrintProject::eventFilter(QObject* watched, QEvent* event)
{
    // The type and the sender are tested before the casts, which rely on both. showMenu() returns
    // only when the menu has closed, and the key is then reported as handled so that it does not
    // also move the focus.
    if (event->type() == QEvent::KeyPress &&
        (watched == tbtn_export_pdf || watched == tbtn_preview)) {
        const auto* press = static_cast<QKeyEvent*>(event);
        if (press->key() == Qt::Key_Down || press->key() == Qt::Key_F4) {
            static_cast<QToolButton*>(watched)->showMenu();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPrintProject::showEvent(QShowEvent* event)
{
    // A spontaneous show event comes from the window system, as when a minimized window is
    // restored. Together with bPlaced this limits the placing to the first real show, so a dialog
    // the user has moved stays where it is.
    if (!bPlaced && !event->spontaneous()) {
        bPlaced = true;
        if (const QScreen* display = screen()) {
            // move() places the frame's corner, so the frame is what gets centred. With a free
            // area of 1920 by 1040 at the origin and a frame of 690 by 480, the centre is (959,
            // 519) and the corner comes to (615, 280).
            QRect frame = frameGeometry();
            frame.moveCenter(display->availableGeometry().center());
            move(frame.topLeft());
        }
        // The keys work at once: the tree has the focus and a current node.
        if (!tv_project->currentIndex().isValid())
            tv_project->setCurrentIndex(tv_project->model()->index(0, 0));
        tv_project->setFocus();
    }
    QDialog::showEvent(event);
}

// ---------------------------------------------------------------- the tree

const std::vector<QIcon>& TFormPrintProject::ImageList1() const
{
    // The reference points into the model, so it holds only while the model does and until
    // SetImages replaces the pictures.
    return tv_project->ProjectModel()->Images();
}

void TFormPrintProject::LoadNodeImages()
{
    std::vector<QIcon> images;
    LoadNodeImagesInto(images, DataModule1.pDataBase.get());
    tv_project->ProjectModel()->SetImages(std::move(images));
}

void TFormPrintProject::LoadNodeTree(const QModelIndex& parent, std::int32_t parentId)
{
    // Without a reader the tree stays empty, and the batch commands then find no ticks.
    TProjectTreeReader* reader = DataModule1.TreeReader();
    if (!reader)
        return;
    // The whole tree in one read (or as the last whole read of this volume
    // gave it) rather than a query per node; grouped by parent it gives each
    // node's children in the order of the per-node query.
    // A node whose id is already on its own ancestor path (parent links that
    // form a cycle) is shown, but nothing is loaded below it again.
    tv_project->ProjectModel()->AppendSubtree(parent, reader->WholeTree(), parentId);
    // The model keeps the rows it shows; a later dialog reads the file again.
    reader->ReleaseWholeTree();
}

void TFormPrintProject::tv_projectExpandedOrCollapsed(const QModelIndex& node)
{
    tv_project->ProjectModel()->OpenStateChanged(node);
}

// ---------------------------------------------------------------- check marks

void TFormPrintProject::tv_projectMouseDown(Qt::MouseButton /*button*/,
                                            Qt::KeyboardModifiers /*shift*/, QPoint pos)
{
    // A batch decides from the marks as it reaches each node; they hold still
    // until it is over.
    if (bPrinting || !tv_project->IsOnStateIcon(pos))
        return;
    // Only a press on the check mark gets here; one on the name or the expand button leaves the
    // marks alone.
    ToggleCheck(tv_project->indexAt(pos));
}

// Any state other than Checked becomes Checked, and only Checked becomes Unchecked. The test of
// bPrinting is repeated here because toggleRequested arrives without passing through the mouse
// handler.
void TFormPrintProject::ToggleCheck(const QModelIndex& node)
{
    if (bPrinting || !node.isValid())
        return;
    // The model passes the new state up and down.
    tv_project->ProjectModel()->setData(
        node, node.data(Qt::CheckStateRole) == Qt::Checked ? Qt::Unchecked : Qt::Checked,
        Qt::CheckStateRole);
}

void TFormPrintProject::UpdateParentChecks(const QModelIndex& node)
{
    tv_project->ProjectModel()->PassStateUp(node);
}

void TFormPrintProject::SetChildChecks(const QModelIndex& node)
{
    // Every descendant, in one change.
    TProjectTreeModel* model = tv_project->ProjectModel();
    // Copies the node's present state downwards, so the node's own state has to be set before this
    // is called.
    model->SetDescendantStates(node, model->StateIndex(node));
}

void TFormPrintProject::tbtn_check_allClick()
{
    // The PDF and archive exports are handed the model itself and not a finished list, so marks
    // that changed during a batch could change what they take.
    if (!bPrinting)
        tv_project->ProjectModel()->SetAllStates(TProjectTreeModel::StateChecked);
}

void TFormPrintProject::tbtn_uncheck_allClick()
{
    if (!bPrinting)
        tv_project->ProjectModel()->SetAllStates(TProjectTreeModel::StateUnchecked);
}

void TFormPrintProject::tbtn_expand_allClick()
{
    if (!bPrinting)
        tv_project->ExpandEverything();
}

void TFormPrintProject::tbtn_collapse_allClick()
{
    if (!bPrinting)
        tv_project->CollapseEverything();
}

// ---------------------------------------------------------------- closing

void TFormPrintProject::Button1Click()
{
    // Set even when no batch runs. That does no harm to a later batch, because printing and
    // preview clear the flag before they read the ticks.
    bStopPrint = true;
    // A running batch finishes its table first; the dialog closes when it returns.
    if (bPrinting)
        bCloseAfterBatch = true;
    else
        done(QDialog::Rejected);
}

void TFormPrintProject::btn_stopClick()
{
    // Unlike Esc, this leaves bCloseAfterBatch alone, so the dialog stays open with the result on
    // its status line.
    if (bPrinting)
        bStopPrint = true;
}

// QDialog calls this for Esc. Passing it through Button1 applies the rule that a running batch is
// never closed from under itself; Button1Click ends with done(), not reject(), so the two do not
// call each other in a circle.
void TFormPrintProject::reject()
{
    Button1->click();
}

// ---------------------------------------------------------------- batch printing

TFormPrintProject::TLoadOutcome TFormPrintProject::LoadNodeTable(const QModelIndex& node,
                                                                 QByteArray& document)
{
    // An invalid node or a closed volume counts as a table without a document. The volume has to
    // be tested before Service(), which dereferences it.
    if (!node.isValid() || !DataModule1.pDataBase)
        return TLoadOutcome::NoDocument;
    TBatchService service = Service();
    const TLoadOutcome outcome =
        service.LoadNodeTable(tv_project->ProjectModel()->ObjectID(node), document);
    // Once true this stays true: it records whether any load in the dialog's life has used the
    // control, while each service knows only its own loads.
    bLoadedTables = bLoadedTables || service.LoadedTables();
    return outcome;
}

void TFormPrintProject::ApplyColumnLabels(bool show)
{
    ShowTopLabels(*pCell, show);
}

void TFormPrintProject::ApplyRowLabels(bool show)
{
    ShowSideLabels(*pCell, show);
}

void TFormPrintProject::tbtn_printClick()
{
    PrintBatch(false);
}

void TFormPrintProject::tbtn_print_formatClick()
{
    PrintBatch(true);
}

// The stop flag has to be cleared before CheckedTables() is called, since that returns an empty
// list while the flag is set. The list, the fit check, the TBatch and the print run then follow in
// that order.
void TFormPrintProject::PrintBatch(bool overlay)
{
    // A click that arrives while a batch lets events through starts nothing:
    // the batch needs the one control to itself.
    if (bPrinting || !pCell || !DataModule1.pDataBase)
        return;
    // A batch stopped by 停止 left the dialog open; this one starts afresh.
    bStopPrint = false;
    // The marks hold still during a batch, so the tables that pass the test
    // when the walk reaches them are those that pass it now, until a stop.
    const std::vector<TBatchTable> tables = CheckedTables();
    // With nothing ticked the command ends silently and the earlier status text stands; the
    // preview shows a message instead.
    if (tables.empty())
        return;
    TBatchService service = Service();
    // Comes before the TBatch and BatchStarted, so a failure here leaves the buttons as they were
    // and the owner without a start that has no matching end.
    service.CheckFits(tables);
    // Declared ahead of the run, so it is destroyed after the closing step: a close asked for with
    // Esc happens only once the result is shown and BatchEnded has gone out.
    const TBatch batch(*this, true);
    TBatchService::TOutcome outcome;
    emit BatchStarted();
    RunWithClosingStep(
        [&] {
            outcome = service.Print(
                tables, overlay,
                [this](int reached, int total, const QString& name) {
                    // A stop that came while the table before printed ends the
                    // batch here, before this table is read.
                    QCoreApplication::processEvents();
                    // Has to follow processEvents(), which is what delivers the click on 停止 or the
                    // Esc. If 停止 is pressed while table 3 of 5 prints, the call for table 4
                    // returns false here and that table is not read.
                    if (bStopPrint)
                        return false;
                    // For the second of five tables, named 甲, this gives 正在打印 2/5：甲. The name is
                    // filled in last, so a %1 inside a table's name is not mistaken for a place
                    // still to fill.
                    ShowProgress(
                        QStringLiteral("正在打印 %1/%2：%3").arg(reached).arg(total).arg(name));
                    return true;
                },
                [] { QCoreApplication::processEvents(); });
        },
        // What was printed is said, and its PDF written, however the batch ended.
        [&] {
            // bLoadedTables gathers over all runs, whereas BatchEnded below reports on this run
            // alone.
            bLoadedTables = bLoadedTables || service.LoadedTables();
            // The flag chooses the wording, not the count: a stop that arrives during the last
            // table still reads as stopped, with the printed number beside the total.
            QString text = bStopPrint ? QStringLiteral("打印已停止：已打印 %1 个表格（共 %2 个）")
                                            .arg(outcome.nPrinted)
                                            .arg(tables.size())
                                      : QStringLiteral("已打印 %1 个表格").arg(outcome.nPrinted);
            // A written file is named first and an error only when there is no file; with neither,
            // the text ends after the count.
            if (!outcome.pdf.file.isEmpty())
                text +=
                    QStringLiteral("，已写入 %1").arg(QDir::toNativeSeparators(outcome.pdf.file));
            else if (!outcome.pdf.error.isEmpty())
                text += QStringLiteral("，没有写出PDF：%1").arg(outcome.pdf.error);
            ShowProgress(text);
            // The owner shows its own table again while the dialog stays open.
            emit BatchEnded(service.LoadedTables());
        });
}

TBatchService TFormPrintProject::Service() const
{
    // Made anew for each command, so it takes the volume open at that moment; callers must have
    // tested pDataBase. The job's name is the file name without its last suffix: 甲.zkv4 gives 甲,
    // and a.b.zkv4 gives a.b.
    return TBatchService(*DataModule1.pDataBase, pCell,
                         QFileInfo(DataModule1.strVolumePath).completeBaseName(), bShowColLabels,
                         bShowRowLabels);
}

std::vector<TBatchTable> TFormPrintProject::CheckedTables() const
{
    // Each entry holds the table's id, name and path by itself, so the batch does not have to go
    // back to the tree's indexes.
    std::vector<TBatchTable> tables;
    if (bStopPrint)
        return tables;
    const TProjectTreeModel* model = tv_project->ProjectModel();
    for (const QModelIndex& node : model->TickedTables())
        tables.push_back({model->ObjectID(node), node.data().toString(), TreePath(node)});
    return tables;
}

void TFormPrintProject::ShowProgress(const QString& text)
{
    // The same text goes to the dialog's own line and, through the signal, to whoever listens
    // outside it.
    lbl_progress->setText(text);
    emit StatusMessage(text);
}

// Runs without a control too, with default print choices. bStopPrint needs no clearing here,
// because the ticks are read from the model and not through CheckedTables().
void TFormPrintProject::ExportPdf(bool overlay)
{
    if (bPrinting || !DataModule1.pDataBase)
        return;
    const TBatch batch(*this);
    ExportCheckedTablesToPdf(this, Service(), *tv_project->ProjectModel(), overlay,
                             pCell ? pCell->printChoices() : zksheet::PrintChoices{});
}

void TFormPrintProject::ExportArchiveVolume()
{
    if (bPrinting || !DataModule1.pDataBase)
        return;
    const TBatch batch(*this);
    ExportCheckedTablesToArchiveVolume(this, Service(), *tv_project->ProjectModel(),
                                       QFileInfo(DataModule1.strVolumePath).completeBaseName(),
                                       pCell ? pCell->printChoices() : zksheet::PrintChoices{});
}

void TFormPrintProject::ExportXlsx()
{
    if (bPrinting || !DataModule1.pDataBase)
        return;
    const TBatch batch(*this);
    // Works from the volume and the ticked tables alone, with neither a TBatchService nor the
    // sheet control; the TBatch still keeps the marks and the other commands still meanwhile.
    ExportTablesToWorkbooks(this, *DataModule1.pDataBase,
                            CheckedWorkbookTables(*tv_project->ProjectModel()));
}

void TFormPrintProject::PreviewChecked(bool overlay)
{
    if (bPrinting || !pCell || !DataModule1.pDataBase)
        return;
    bStopPrint = false;
    std::vector<TBatchTable> tables = CheckedTables();
    const QString kind = overlay ? QStringLiteral("套打预览") : QStringLiteral("打印预览");
    if (tables.empty()) {
        QMessageBox::information(this, kind, QStringLiteral("没有勾选要预览的表格。"));
        return;
    }
    const TBatchService service = Service();
    service.CheckFits(tables);
    const TBatch batch(*this);
    // The count is taken here because the list is moved into the preview job below. Three tables
    // without overlay give 打印预览 – 3 个表格.
    const QString title = QStringLiteral("%1 – %2 个表格").arg(kind).arg(tables.size());
    const zksheet::view::PreviewOutcome out =
        pCell->previewJob(QFileInfo(DataModule1.strVolumePath).completeBaseName(), title,
                          zksheet::render::pageLayoutFor(zksheet::PageSetup{}),
                          service.PreviewJob(std::move(tables), overlay, pCell->printChoices()));
    // Without a PDF file from the preview, the status line keeps its earlier text.
    if (!out.pdfFile.isEmpty())
        ShowProgress(QStringLiteral("已写入 %1").arg(QDir::toNativeSeparators(out.pdfFile)));
}
