// A main window on a data module, with a recording or a real sheet control,
// and helpers to look at its tree, count its queries and answer its dialogs.
#pragma once

#include "RecordingSheetControl.h"
#include "TCell.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"

#include <QIcon>
#include <QMessageBox>
#include <QModelIndex>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class TProjectTree;
class TProjectTreeModel;
struct TTreeNodeData;
struct sqlite3;

namespace apptest {

enum class Control
{
    Recording,
    Real
};

struct Viewer
{
    explicit Viewer(Control kind = Control::Recording);
    ~Viewer();

    void Open(const std::filesystem::path& file);
    // The window's tree view and its model, found by name.
    TProjectTree* Tree() const;
    TProjectTreeModel& Model() const;
    // The node reached through these labels from the top level, or invalid.
    QModelIndex Node(const QStringList& labels) const;
    // Opens or closes a node as a click on its expand button does.
    void SetExpanded(const QModelIndex& node, bool expand) const;
    bool IsExpanded(const QModelIndex& node) const;
    int ChildCount(const QModelIndex& node) const;
    // Selects the node and shows its table as a double-click does.
    void DoubleClick(const QStringList& labels);

    TDataModule1 dataModule;
    RecordingSheetControl* recorder = nullptr; // when Control::Recording
    TCell* realCell = nullptr;                 // when Control::Real
    std::unique_ptr<TFormMain> form;
};

// One line per node, depth first: indent, label, picture position, open or
// not, and the record's fields.
std::string TreeSnapshot(const TFormMain& form);
// The same of any project tree view.
std::string TreeSnapshot(const TProjectTree& tree);
// The picture position a node shows (-1: none).
int ImagePosition(const QModelIndex& node);
// The record of a node of a project tree model.
std::optional<TTreeNodeData> NodeData(const QModelIndex& node);
// Every node of a project tree view, depth first.
std::vector<QModelIndex> AllNodes(const TProjectTree& tree);

// Counts the tree-node queries that run on the open volume of a window, on
// its own connection and on those opened for reading the whole tree.
class QueryCounter
{
public:
    explicit QueryCounter(const TFormMain& form);
    ~QueryCounter();
    QueryCounter(const QueryCounter&) = delete;
    QueryCounter& operator=(const QueryCounter&) = delete;

    int treeQueries = 0;
    int allQueries = 0;

private:
    const TFormMain& rForm;
    sqlite3* hDB = nullptr;
};

// Answers the next modal window of its kind that shows up, from inside that
// window's own event loop, so nothing blocks. answer returns false for a
// window that is not its kind, which it leaves to another watcher.
class ModalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit ModalWatcher(std::function<bool(QWidget*)> answer);
    bool bAnswered = false;

private:
    QTimer timer;
    std::function<bool(QWidget*)> fAnswer;
};

// What an error box said.
struct SeenBox
{
    QString title;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The failure's own message: the first line below the Chinese one, or the
    // box's first line where the message is Chinese itself.
    QString message;
};

// Closes the next message box and remembers what it said.
std::unique_ptr<ModalWatcher> CatchMessageBox(SeenBox& seen);
// Picks file in the next file dialog, or cancels it when file is empty;
// remembers the folder the dialog started in.
std::unique_ptr<ModalWatcher> AnswerFileDialog(const std::filesystem::path& file,
                                               QString* startFolder = nullptr);

// Runs action the way an event handler runs, inside an event delivered by the
// application object, and waits until it has returned or thrown.
void RunAsEvent(TFormMain& form, const std::function<void()>& action);

// Notes, while it lives, every failure that got past the windows' handlers
// to the application object's last resort.
class EscapedFailures
{
public:
    EscapedFailures();
    ~EscapedFailures();
    EscapedFailures(const EscapedFailures&) = delete;
    EscapedFailures& operator=(const EscapedFailures&) = delete;

    int nEscaped = 0;

private:
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMessageHandler fPrevious = nullptr;
};

// Sets or clears an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const char* value); // null value: unset
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* pName;
    bool bHad;
    QByteArray old;
};

// The colour at the centre of a 16 x 16 node picture.
QRgb CentreOf(const QIcon& icon);

} // namespace apptest
