/*
 * Builds a main window for a test, opens volumes in it, and reports or answers what it shows.
 * Viewer owns the window; the node helpers read the model behind its tree view, and TreeSnapshot
 * turns that model into text that can be compared. QueryCounter, ModalWatcher, EscapedFailures and
 * ScopedEnv act from construction on, so create them before the action they are to observe. A
 * modal window blocks the call that opened it, which is why its watcher must already be running.
 */
#include "ViewerHarness.h"

#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/tree/TreeNodeData.h"
#include "zkdb.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <stdexcept>

namespace apptest {

Viewer::Viewer(Control kind)
{
    std::unique_ptr<ISheetControl> control;
    if (kind == Control::Recording) {
        auto made = std::make_unique<RecordingSheetControl>();
        // The raw pointer is taken before ownership moves to the form, so it must not be used once
        // the form is gone.
        recorder = made.get();
        control = std::move(made);
    } else {
        auto made = std::make_unique<TCell>();
        realCell = made.get();
        control = std::move(made);
    }
    form = std::make_unique<TFormMain>(dataModule, std::move(control));
}

Viewer::~Viewer() = default;

void Viewer::Open(const std::filesystem::path& file)
{
    form->OpenVolume(QString::fromStdString(file.string()));
}

TProjectTree* Viewer::Tree() const
{
    return form->findChild<TProjectTree*>(QStringLiteral("tv_project"));
}

TProjectTreeModel& Viewer::Model() const
{
    return *Tree()->ProjectModel();
}

// Starts from the invalid index, which stands for the root, and goes down one level per label: two
// labels search the top rows, then the children of the match. The first of several equal labels
// wins. Only rows the model already reports are searched, so children not yet loaded are not
// found. An empty list also gives the invalid index.
QModelIndex Viewer::Node(const QStringList& labels) const
{
    const TProjectTreeModel& model = Model();
    QModelIndex found;
    for (const QString& label : labels) {
        QModelIndex next;
        for (int i = 0; i < model.rowCount(found) && !next.isValid(); ++i)
            if (model.index(i, 0, found).data().toString() == label)
                next = model.index(i, 0, found);
        if (!next.isValid())
            return {};
        found = next;
    }
    return found;
}

void Viewer::SetExpanded(const QModelIndex& node, bool expand) const
{
    Tree()->setExpanded(node, expand);
}

bool Viewer::IsExpanded(const QModelIndex& node) const
{
    return Tree()->isExpanded(node);
}

int Viewer::ChildCount(const QModelIndex& node) const
{
    return Model().rowCount(node);
}

// The handler takes no node, so the selection has to be set first.
void Viewer::DoubleClick(const QStringList& labels)
{
    Tree()->SelectNode(Node(labels));
    form->tv_projectDblClick();
}

int ImagePosition(const QModelIndex& node)
{
    return node.data(TProjectTreeModel::ImageIndexRole).toInt();
}

// An invalid index has no model, and the cast of a null or foreign model is null, so both give
// nullopt.
std::optional<TTreeNodeData> NodeData(const QModelIndex& node)
{
    const auto* model = qobject_cast<const TProjectTreeModel*>(node.model());
    return model ? model->Record(node) : std::nullopt;
}

// These are plain indexes, not persistent ones; use them before the model changes.
std::vector<QModelIndex> AllNodes(const TProjectTree& tree)
{
    std::vector<QModelIndex> nodes;
    tree.ProjectModel()->ForEachNode([&](const QModelIndex& node) { nodes.push_back(node); });
    return nodes;
}

namespace {

// Indents two spaces per level, so depth 2 starts with four. A node with no loaded rows prints
// "closed" even if the view has it expanded, and gets "<placeholder>" when the model still says it
// has children.
void Snapshot(const TProjectTree& tree, const QModelIndex& node, int depth, std::string& out)
{
    const TProjectTreeModel& model = *tree.ProjectModel();
    out += std::string(static_cast<std::size_t>(depth) * 2, ' ');
    const TTreeNodeData data = *model.Record(node);
    const int children = model.rowCount(node);
    out += node.data().toString().toStdString() + " img=" + std::to_string(ImagePosition(node)) +
           (tree.isExpanded(node) && children > 0 ? " open" : " closed") +
           " id=" + std::to_string(data.ID) + " parent=" + std::to_string(data.ParentID) +
           " type=" + std::to_string(data.TreeNodeTypeID) +
           " image=" + std::to_string(data.ImageID) + " object=" + std::to_string(data.ObjectID) +
           (model.hasChildren(node) && children == 0 ? " <placeholder>" : "") + "\n";
    for (int i = 0; i < children; ++i)
        Snapshot(tree, model.index(i, 0, node), depth + 1, out);
}

// Trace callback; context is the QueryCounter given at registration. The match is case-sensitive
// on the first seven characters, so a statement starting with "SELECT " is not counted.
int CountStatement(unsigned type, void* context, void* /*statement*/, void* sql)
{
    if (type != SQLITE_TRACE_STMT)
        return 0;
    auto* counter = static_cast<QueryCounter*>(context);
    const char* text = static_cast<const char*>(sql);
    // The engine's own schema reads run as nested statements; count ours only.
    if (std::strncmp(text, "select ", 7) != 0)
        return 0;
    ++counter->allQueries;
    if (std::strstr(text, " from treenode"))
        ++counter->treeQueries;
    return 0;
}

} // namespace

std::string TreeSnapshot(const TProjectTree& tree)
{
    std::string out;
    const TProjectTreeModel& model = *tree.ProjectModel();
    for (int i = 0; i < model.rowCount(); ++i)
        Snapshot(tree, model.index(i, 0), 0, out);
    return out;
}

std::string TreeSnapshot(const TFormMain& form)
{
    return TreeSnapshot(*form.findChild<TProjectTree*>(QStringLiteral("tv_project")));
}

// Needs a volume already open: without one nothing is registered and both counts stay 0. The
// callbacks hold this object's address, so it has to stay in place.
QueryCounter::QueryCounter(const TFormMain& form) : rForm(form)
{
    if (form.DataModule1.pDataBase) {
        hDB = form.DataModule1.pDataBase->DB().Handle();
        zkdb_trace_v2(hDB, SQLITE_TRACE_STMT, CountStatement, this);
        // The whole tree is read through a connection of its own.
        form.DataModule1.pDataBase->SetOnAnotherOpened([this](const TZKDB& other) {
            zkdb_trace_v2(other.Handle(), SQLITE_TRACE_STMT, CountStatement, this);
        });
    }
}

// The handle is compared first because the window may have closed or replaced the volume
// meanwhile; the old connection must not be touched then.
QueryCounter::~QueryCounter()
{
    if (hDB && rForm.DataModule1.pDataBase && rForm.DataModule1.pDataBase->DB().Handle() == hDB) {
        zkdb_trace_v2(hDB, 0, nullptr, nullptr);
        rForm.DataModule1.pDataBase->SetOnAnotherOpened(nullptr);
    }
}

// Polls every 5 ms. A modal window's own event loop still delivers timer events, so the answer
// runs while the opening call is blocked. When fAnswer returns false the timer goes on, and a
// later tick tries again.
ModalWatcher::ModalWatcher(std::function<bool(QWidget*)> answer) : fAnswer(std::move(answer))
{
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || bAnswered)
            return;
        if (!fAnswer(modal))
            return;
        bAnswered = true;
        timer.stop();
    });
    timer.start();
}

std::unique_ptr<ModalWatcher> CatchMessageBox(SeenBox& seen)
{
    // seen is captured by reference and must outlive the watcher.
    return std::make_unique<ModalWatcher>([&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box)
            return false;
        const QString below = box->informativeText();
        seen = SeenBox{box->windowTitle(), box->text(), below, box->icon(),
                       (below.isEmpty() ? box->text() : below).section(u'\n', 0, 0)};
        box->done(QMessageBox::Ok);
        return true;
    });
}

std::unique_ptr<ModalWatcher> AnswerFileDialog(const std::filesystem::path& file,
                                               QString* startFolder)
{
    return std::make_unique<ModalWatcher>([file, startFolder](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog)
            return false;
        // Read before setDirectory() below replaces it.
        if (startFolder)
            *startFolder = dialog->directory().absolutePath();
        if (file.empty()) {
            dialog->reject();
            return true;
        }
        // Typed into the name field, as a user would: selectFile() depends on
        // the dialog's file list, which fills in the background.
        dialog->setDirectory(QString::fromStdString(file.parent_path().string()));
        // This is the object name inside Qt's own dialog; a native one has no such child.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name)
            return false;
        name->setText(QString::fromStdString(file.filename().string()));
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's version still runs.
        static_cast<QDialog*>(dialog)->accept();
        return true;
    });
}

void RunAsEvent(TFormMain& form, const std::function<void()>& action)
{
    bool bDone = false;
    // Sets the flag from a destructor, so the wait also ends when action throws.
    struct DoneOnExit
    {
        bool& b;
        ~DoneOnExit() { b = true; }
    };
    QMetaObject::invokeMethod(
        &form,
        [&bDone, &action] {
            const DoneOnExit done{bDone};
            action();
        },
        Qt::QueuedConnection);
    if (!QTest::qWaitFor([&bDone] { return bDone; }, 10000))
        throw std::runtime_error("the event was not delivered");
}

namespace {

// A Qt message handler is a plain function without a context argument, so the instance is reached
// through this pointer. It holds one instance at a time.
EscapedFailures* pWatching = nullptr;

} // namespace

EscapedFailures::EscapedFailures() : fPrevious(qInstallMessageHandler(&EscapedFailures::Handle))
{
    pWatching = this;
}

// The old handler goes back first, so Handle is no longer installed when the pointer is cleared.
EscapedFailures::~EscapedFailures()
{
    qInstallMessageHandler(fPrevious);
    pWatching = nullptr;
}

// Counts by a substring of the message, then passes every message on, so normal logging continues.
void EscapedFailures::Handle(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!pWatching)
        return;
    if (text.contains(QStringLiteral("escaped its handler")))
        ++pWatching->nEscaped;
    if (pWatching->fPrevious)
        pWatching->fPrevious(type, context, text);
}

// The old state is read in the initialisers, before the body changes it. bHad tells a variable set
// to empty from one not set. Only the name's pointer is kept, so the string must outlive this
// object.
ScopedEnv::ScopedEnv(const char* name, const char* value)
    : pName(name), bHad(qEnvironmentVariableIsSet(name)), old(qgetenv(name))
{
    if (value)
        qputenv(name, value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (bHad)
        qputenv(pName, old);
    else
        qunsetenv(pName);
}

// Pixel (8, 8) exists only if the icon yields a picture of at least 9 x 9.
QRgb CentreOf(const QIcon& icon)
{
    return icon.pixmap(16, 16).toImage().pixel(8, 8);
}

} // namespace apptest
