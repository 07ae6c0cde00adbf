// What the print tests share: a recording control that answers from the
// document it read, a main window around any control, small documents with
// form text, and ways to look at and click the print dialog's tree.
#pragma once

#include "PdfChecks.h"
#include "RecordingSheetControl.h"
#include "SampleVolume.h"
#include "SheetDocument.h"
#include "TCell.h"
#include "TempFolder.h"
#include "ViewerHarness.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"
#include "app/windows/Unit_PrintProjectForm.h"
#include "app/windows/WrappedLabel.h"

#include <QEvent>
#include <QModelIndex>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TPrintTree;
class TProjectTree;

namespace printtest {

// Records like the plain recording control, and answers the size and input
// type questions from the document it was given.
class DocumentRecordingControl : public apptest::RecordingSheetControl
{
public:
    zksheet::Document doc;
    int nCurSheet = 0;
    // The first sheet's name of every document read, in order.
    std::vector<QString> readNames;
    // Called after every read with the number of reads so far.
    std::function<void(int)> onRead;
    // Thrown from PrintSheet (after recording the call) when set.
    bool bFailPrint = false;
    // Called after every PrintSheet with the sheet printed.
    std::function<void(int)> onPrint;

    int ReadFromBuffer(const QByteArray& buffer) override;
    int GetCurSheet() const override;
    int GetCols(int sheet) const override;
    int GetRows(int sheet) const override;
    int GetCellInput(int col, int row, int sheet) const override;
    void PrintSheet(int ask, int sheet) override;

    // The calls since mark.
    std::vector<std::string> Since(std::size_t mark) const;

private:
    const zksheet::Sheet* SheetAt(int sheet) const;
};

// A main window with a recording or a real control.
struct PrintViewer
{
    explicit PrintViewer(bool realControl = false);
    ~PrintViewer();
    PrintViewer(const PrintViewer&) = delete;
    PrintViewer& operator=(const PrintViewer&) = delete;

    void Open(const std::filesystem::path& file);
    // Shows a top-level table as a double-click does.
    void Show(const QString& topLevelLabel);
    // The print dialog the print-project command would build.
    std::unique_ptr<TFormPrintProject> Dialog() const;
    // The main window's tree view, found by name.
    TProjectTree* Tree() const;

    TDataModule1 dataModule;
    DocumentRecordingControl* recorder = nullptr;
    TCell* realCell = nullptr;
    std::unique_ptr<TFormMain> form;
};

// A cell for a document: text, input type, stored print-hide, a border round it.
struct FormCell
{
    int col = 0;
    int row = 0;
    QString text;
    int input = 0;
    bool printHide = false;
    bool boxed = false;
};

struct FormSheet
{
    QString name;
    int cols = 0;
    int rows = 0;
    std::vector<FormCell> cells;
};

QByteArray FormDocument(const std::vector<FormSheet>& sheets);

// Three sheets: sheet 0 is 2 x 2 with form text at (0,0), stored hidden, and
// at (1,1), a value at (1,0); sheet 1 has no columns; sheet 2 is 1 x 1 form text.
std::vector<FormSheet> ThreeSheetForm(const QString& firstName);

// The calls SetSheetOverlayHide makes on one sheet of ThreeSheetForm.
std::vector<std::string> HidePass(int sheet, bool hide);

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts);

// The six writes that switch the control's editing off.
extern const std::vector<std::string> EditingOff;

// ---- the dialog's tree

// The dialog's tree view, found by name.
TPrintTree* DialogTree(const TFormPrintProject& dialog);
QModelIndex DialogNode(const TFormPrintProject& dialog, const QStringList& labels);
// Labels of the checked nodes, in tree order, "/"-joined paths, ", " between nodes.
std::string CheckedNodes(const TFormPrintProject& dialog);
// Every node in tree order with its state index, picture position and open state.
std::string DialogSnapshot(const TFormPrintProject& dialog);
// Shows the dialog, makes the node visible and presses the mouse on its state
// image (or, with onLabel, on its text).
void PressStateIcon(TFormPrintProject& dialog, const QModelIndex& node,
                    Qt::MouseButton button = Qt::LeftButton);
void PressLabel(TFormPrintProject& dialog, const QModelIndex& node,
                Qt::MouseButton button = Qt::LeftButton);
void PressPicture(TFormPrintProject& dialog, const QModelIndex& node);

// Mouse events handed straight to the widget: no double-click is made up
// from two presses that follow each other quickly.
void SendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, QPoint pos);
void SendClick(QWidget* target, Qt::MouseButton button, QPoint pos);

// Runs action inside an event delivered by the application object, as a
// button click would run, and waits until it has returned or thrown.
void RunAsEvent(QObject* context, const std::function<void()>& action);

// Posts Esc to the widget, as a key press that arrives with the next event pass.
void PostEscape(QWidget* target);

// Confirms the next print dialog; bAnswered tells whether one came.
std::unique_ptr<apptest::ModalWatcher> ConfirmPrintDialog();

} // namespace printtest
