/*
 * Backs the print tests with a control that logs its calls while answering from the last document
 * it read, a main window built round that control or a real one, and small documents together with
 * the call lists they should produce. The usual path is FormDocument bytes in a volume, Open on a
 * PrintViewer, then Dialog and presses on its tree. CheckedNodes and DialogSnapshot turn the
 * tree's state into text that a test can compare. Presses go through real Qt events, so the dialog
 * must be visible and laid out first, which Press sees to.
 */
#include "PrintFixture.h"

#include <QPrintDialog>

#include "NamedChild.h"
#include "app/tree/PrintTree.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <stdexcept>

namespace printtest {

// ---------------------------------------------------------------- control

int DocumentRecordingControl::ReadFromBuffer(const QByteArray& buffer)
{
    // The base's result is what the caller gets, whatever readDocument makes of the same bytes
    // below.
    const int result = RecordingSheetControl::ReadFromBuffer(buffer);
    const zksheet::DocumentResult read = zksheet::readDocument(buffer);
    // Bytes that cannot be parsed replace the previous document with an empty one, so later size
    // questions answer 0 and not with stale sheets.
    doc = read ? *read : zksheet::Document{};
    // A document without sheets still adds an entry, a null string, so readNames keeps one entry
    // per read.
    readNames.push_back(doc.sheets.empty() ? QString() : doc.sheets.front().name);
    // Called last, so the callback already sees the new doc and readNames.
    if (onRead)
        onRead(nReads);
    return result;
}

int DocumentRecordingControl::GetCurSheet() const
{
    // Questions are logged like commands, so a test can check their order among the writes. No
    // method of this class changes nCurSheet; a test sets it.
    calls.push_back("GetCurSheet()");
    return nCurSheet;
}

const zksheet::Sheet* DocumentRecordingControl::SheetAt(int sheet) const
{
    // The negative check comes before the cast to size_t, which would turn -1 into a huge index.
    // The pointer returned points into doc and is good only until the next read replaces it.
    if (sheet < 0 || sheet >= static_cast<int>(doc.sheets.size()))
        return nullptr;
    return &doc.sheets[static_cast<std::size_t>(sheet)];
}

int DocumentRecordingControl::GetCols(int sheet) const
{
    calls.push_back("GetCols(" + std::to_string(sheet) + ")");
    const zksheet::Sheet* at = SheetAt(sheet);
    return at ? at->cols : 0;
}

int DocumentRecordingControl::GetRows(int sheet) const
{
    calls.push_back("GetRows(" + std::to_string(sheet) + ")");
    const zksheet::Sheet* at = SheetAt(sheet);
    return at ? at->rows : 0;
}

int DocumentRecordingControl::GetCellInput(int col, int row, int sheet) const
{
    // Logged before the lookup, so questions about missing sheets or cells show up too. Those
    // answer 0, the same as a cell whose input type is 0.
    calls.push_back("GetCellInput(" + std::to_string(col) + "," + std::to_string(row) + "," +
                    std::to_string(sheet) + ")");
    const zksheet::Sheet* at = SheetAt(sheet);
    const zksheet::Cell* cell = at ? at->cellAt(col, row) : nullptr;
    return cell ? cell->input : 0;
}

void DocumentRecordingControl::PrintSheet(int ask, int sheet)
{
    // Recording and onPrint come before the throw, so a print that fails still leaves its call in
    // the log.
    RecordingSheetControl::PrintSheet(ask, sheet);
    if (onPrint)
        onPrint(sheet);
    if (bFailPrint)
        throw std::runtime_error("打印机没有响应");
}

std::vector<std::string> DocumentRecordingControl::Since(std::size_t mark) const
{
    // mark is an earlier size of calls and must not exceed the present one. With 5 calls and mark
    // 3 the last two come back; with mark 5, none.
    return {calls.begin() + static_cast<long>(mark), calls.end()};
}

// ---------------------------------------------------------------- viewer

PrintViewer::PrintViewer(bool realControl)
{
    std::unique_ptr<ISheetControl> control;
    if (realControl) {
        auto made = std::make_unique<TCell>();
        // The raw pointer is taken before ownership moves to the form. Just one of realCell and
        // recorder is set; the other stays null, and neither may be used after the form is gone.
        realCell = made.get();
        control = std::move(made);
    } else {
        auto made = std::make_unique<DocumentRecordingControl>();
        recorder = made.get();
        control = std::move(made);
    }
    // dataModule is declared before form, so it is built first and outlives the form that uses it.
    form = std::make_unique<TFormMain>(dataModule, std::move(control));
}

PrintViewer::~PrintViewer() = default;

void PrintViewer::Open(const std::filesystem::path& file)
{
    form->OpenVolume(QString::fromStdString(file.string()));
}

TProjectTree* PrintViewer::Tree() const
{
    return form->findChild<TProjectTree*>(QStringLiteral("tv_project"));
}

void PrintViewer::Show(const QString& topLevelLabel)
{
    TProjectTree* tree = Tree();
    const QAbstractItemModel* model = tree->model();
    // Only top-level rows are searched and the first match wins, so of two tables with the same
    // label the earlier one is shown.
    for (int i = 0; i < model->rowCount(); ++i)
        if (model->index(i, 0).data().toString() == topLevelLabel) {
            // The handler is given no node, so the selection has to be made before it is called.
            tree->SelectNode(model->index(i, 0));
            form->tv_projectDblClick();
            return;
        }
    throw std::runtime_error("no such node");
}

std::unique_ptr<TFormPrintProject> PrintViewer::Dialog() const
{
    // The dialog works on the main window's own data module and control, so the caller must
    // destroy it before the viewer. The two menu states are read here, at the time of the call.
    return std::make_unique<TFormPrintProject>(
        form.get(), form->DataModule1, &form->Control(),
        zktest::Named<QAction>(*form, "menu_col")->isChecked(),
        zktest::Named<QAction>(*form, "menu_row")->isChecked());
}

// ---------------------------------------------------------------- documents

QByteArray FormDocument(const std::vector<FormSheet>& sheets)
{
    zksheet::Document doc;
    zksheet::Style boxed;
    boxed.left = boxed.top = boxed.right = boxed.bottom =
        zksheet::Border{static_cast<uint8_t>(zksheet::BorderStyle::Thick), 0xFF000000u};
    doc.styles.push_back(boxed);
    for (const FormSheet& spec : sheets) {
        zksheet::Sheet sheet;
        sheet.name = spec.name;
        sheet.cols = spec.cols;
        sheet.rows = spec.rows;
        for (const FormCell& c : spec.cells) {
            zksheet::Cell cell;
            cell.col = c.col;
            cell.row = c.row;
            cell.text = c.text;
            // Stored in eight bits, so an input type must lie in 0 to 255; 256 would be stored as
            // 0.
            cell.input = static_cast<uint8_t>(c.input);
            cell.printHide = c.printHide;
            // 1 stands for the boxed style added above, 0 for a cell without that border.
            cell.style = c.boxed ? 1 : 0;
            sheet.setCell(cell);
        }
        doc.sheets.push_back(std::move(sheet));
    }
    return zksheet::writeDocument(doc);
}

std::vector<FormSheet> ThreeSheetForm(const QString& firstName)
{
    // Input type 5 marks the form text that HidePass expects to be written; the value at (1,0) has
    // type 0 and is only asked about. (0,1) has no cell at all.
    return {
        {firstName,
         2,
         2,
         {{0, 0, QStringLiteral("表头"), 5, true},
          {1, 0, QStringLiteral("12"), 0},
          {1, 1, QStringLiteral("签字"), 5}}},
        {QStringLiteral("空页"), 0, 2, {}},
        {QStringLiteral("末页"), 1, 1, {{0, 0, QStringLiteral("日期"), 5}}},
    };
}

std::vector<std::string> HidePass(int sheet, bool hide)
{
    const std::string s = std::to_string(sheet);
    const std::string h = hide ? "1" : "0";
    switch (sheet) {
    case 0:
        // Columns are the outer loop: (0,0), (0,1), (1,0), (1,1). Only the two cells of type 5 get
        // a write, and (0,0) gets one although it is already stored hidden.
        return {"GetCols(0)",          "GetRows(0)",
                "GetCellInput(0,0,0)", "SetCellPrintHide(0,0,0," + h + ")",
                "GetCellInput(0,1,0)", "GetCellInput(1,0,0)",
                "GetCellInput(1,1,0)", "SetCellPrintHide(1,1,0," + h + ")"};
    case 1:
        // With 0 columns no cell is visited, even though the sheet has 2 rows.
        return {"GetCols(1)", "GetRows(1)"};
    default:
        return {"GetCols(" + s + ")", "GetRows(" + s + ")", "GetCellInput(0,0," + s + ")",
                "SetCellPrintHide(0,0," + s + "," + h + ")"};
    }
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The extern declaration in the header gives this const object external linkage; without it the
// name would be local to this file. It is built at run time, so initialisers of globals elsewhere
// must not rely on it.
const std::vector<std::string> EditingOff = {
    "SetAllowCopy(0)",     "SetAllowCut(0)",    "SetAllowDragChart(0)",
    "SetAllowDragdrop(0)", "SetAllowExtend(0)", "SetAllowPaste(0)",
};

// ---------------------------------------------------------------- the dialog's tree

TPrintTree* DialogTree(const TFormPrintProject& dialog)
{
    // The main window's tree has the same object name, so the search has to start at the dialog.
    return dialog.findChild<TPrintTree*>(QStringLiteral("tv_project"));
}

QModelIndex DialogNode(const TFormPrintProject& dialog, const QStringList& labels)
{
    const TProjectTreeModel& model = *DialogTree(dialog)->ProjectModel();
    // An invalid index stands for the root, so the first label is looked up among the top-level
    // nodes and each further label one level below. An empty list returns the invalid index.
    QModelIndex found;
    for (const QString& label : labels) {
        QModelIndex next;
        for (int i = 0; i < model.rowCount(found) && !next.isValid(); ++i)
            if (model.index(i, 0, found).data().toString() == label)
                next = model.index(i, 0, found);
        // The message gives the whole path asked for, not just the label that failed.
        if (!next.isValid())
            throw std::runtime_error("no node " + labels.join('/').toStdString());
        found = next;
    }
    return found;
}

namespace {

QString PathOf(QModelIndex node)
{
    // Labels are joined as they are: a node called "表/B:?" reads like two levels in the result.
    QStringList parts;
    for (; node.isValid(); node = node.parent())
        parts.prepend(node.data().toString());
    return parts.join('/');
}

void Press(TFormPrintProject& dialog, const QModelIndex& node, Qt::MouseButton button,
           const std::function<QPoint(const QRect&)>& where)
{
    // Row rectangles mean something only once the window is laid out, so the first press shows the
    // dialog and waits for it.
    if (!dialog.isVisible()) {
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog))
            throw std::runtime_error("the dialog did not show");
    }
    TPrintTree* tree = DialogTree(dialog);
    // A row under a collapsed parent has an empty rectangle, so all ancestors are opened; the node
    // itself is left as it was.
    for (QModelIndex up = node.parent(); up.isValid(); up = up.parent())
        tree->expand(up);
    // Scrolling must come before visualRect, whose result is in viewport coordinates and moves
    // with the scroll position.
    tree->scrollTo(node);
    const QRect row = tree->visualRect(node);
    SendClick(tree->viewport(), button, where(row));
}

} // namespace

void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint pos)
{
    const QPointF global = target->mapToGlobal(QPointF(pos));
    // Qt reports the buttons still down after the event: a press includes its own button, a
    // release does not.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, QPointF(pos), global, button, held, Qt::NoModifier);
    // sendEvent is synchronous, so the event may live on the stack and its handlers have finished
    // on return.
    QApplication::sendEvent(target, &event);
}

void SendClick(QWidget* target, Qt::MouseButton button, QPoint pos)
{
    SendMouse(target, QEvent::MouseButtonPress, button, pos);
    SendMouse(target, QEvent::MouseButtonRelease, button, pos);
}

std::string CheckedNodes(const TFormPrintProject& dialog)
{
    const TProjectTreeModel& model = *DialogTree(dialog)->ProjectModel();
    QStringList checked;
    model.ForEachNode([&](const QModelIndex& node) {
        if (model.StateIndex(node) == TProjectTreeModel::StateChecked)
            checked << PathOf(node);
    });
    return checked.join(QStringLiteral(", ")).toStdString();
}

std::string DialogSnapshot(const TFormPrintProject& dialog)
{
    const TPrintTree& tree = *DialogTree(dialog);
    const TProjectTreeModel& model = *tree.ProjectModel();
    std::string out;
    model.ForEachNode([&](const QModelIndex& node) {
        const auto data = model.Record(node);
        // Two spaces of indent per level. A node without children reads "closed" even if the view
        // holds it as expanded, and one without a record ends its line there.
        out += std::string(static_cast<std::size_t>(model.Depth(node)) * 2, ' ') +
               node.data().toString().toStdString() +
               " state=" + std::to_string(model.StateIndex(node)) +
               " img=" + std::to_string(node.data(TProjectTreeModel::ImageIndexRole).toInt()) +
               (tree.isExpanded(node) && model.rowCount(node) > 0 ? " open" : " closed");
        if (data)
            out += " id=" + std::to_string(data->ID) + " object=" + std::to_string(data->ObjectID) +
                   (data->bExpandedOnce ? " read" : " unread") +
                   (data->bHasPlaceholder ? " placeholder" : "");
        out += "\n";
    });
    return out;
}

void PressStateIcon(TFormPrintProject& dialog, const QModelIndex& node, Qt::MouseButton button)
{
    Press(dialog, node, button,
          [](const QRect& row) { return TPrintTree::StateIconRect(row).center(); });
}

void PressLabel(TFormPrintProject& dialog, const QModelIndex& node, Qt::MouseButton button)
{
    // Past the state image and the picture, on the text.
    Press(dialog, node, button,
          [](const QRect& row) { return QPoint(row.left() + 50, row.center().y()); });
}

void PressPicture(TFormPrintProject& dialog, const QModelIndex& node)
{
    // 28 pixels from the row's left edge hits the picture, short of the text that PressLabel aims
    // at with 50.
    Press(dialog, node, Qt::LeftButton,
          [](const QRect& row) { return QPoint(row.left() + 28, row.center().y()); });
}

void RunAsEvent(QObject* context, const std::function<void()>& action)
{
    bool bDone = false;
    struct DoneOnExit
    {
        // Set in a destructor so that the wait below also ends when action throws.
        bool& b;
        ~DoneOnExit() { b = true; }
    };
    QMetaObject::invokeMethod(
        context,
        [&bDone, &action] {
            const DoneOnExit done{bDone};
            action();
        },
        Qt::QueuedConnection);
    // The queued call runs inside this wait, along with any modal dialog that action opens. An
    // action still running after 20 seconds ends in the same exception as one that did not start.
    if (!QTest::qWaitFor([&bDone] { return bDone; }, 20000))
        throw std::runtime_error("the event was not delivered");
}

void PostEscape(QWidget* target)
{
    // The event queue takes ownership, so the event must come from new. The call returns at once
    // and can precede one that blocks in a modal dialog.
    QCoreApplication::postEvent(target,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
}

std::unique_ptr<apptest::ModalWatcher> ConfirmPrintDialog()
{
    return std::make_unique<apptest::ModalWatcher>([](QWidget* modal) {
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        // Other modal windows are declined, so this watcher can wait beside one for message boxes.
        if (!dialog)
            return false;
        dialog->accept();
        return true;
    });
}

} // namespace printtest
