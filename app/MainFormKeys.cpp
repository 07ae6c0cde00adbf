// Keys of the whole main window: they act on the table in view whether the
// tree or the table has the focus (opening a table gives the focus back to
// the tree).
#include "GuardedHandler.h"
#include "TCell.h"
#include "Unit_MainForm.h"

#include <QAction>
#include <QKeySequence>

namespace {

// Makes an action that belongs to the window and sits in no menu here; adding it to the window is
// what makes its shortcuts work.
QAction* AddWindowKey(QMainWindow* window, const QString& name, const QString& text,
                      const QList<QKeySequence>& keys)
{
    auto* action = new QAction(text, window);
    action->setObjectName(name);
    action->setShortcuts(keys);
    // The shortcut fires while the focus is anywhere in this window, so neither the tree nor the
    // table needs to have it.
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

} // namespace

void TFormMain::BuildWindowKeys()
{
    // Ctrl and = is listed beside the platform's own zoom-in keys because on many layouts plus
    // needs Shift, and = is the same key without it.
    act_zoom_in = AddWindowKey(this, QStringLiteral("act_zoom_in"), QStringLiteral("放大"),
                               {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence::ZoomIn});
    act_zoom_out = AddWindowKey(this, QStringLiteral("act_zoom_out"), QStringLiteral("缩小"),
                                {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    act_zoom_reset = AddWindowKey(this, QStringLiteral("act_zoom_reset"),
                                  QStringLiteral("原始大小"), {QKeySequence(Qt::CTRL | Qt::Key_0)});

    connect(act_zoom_in, &QAction::triggered, this, [this] {
        RunHandler([this] {
            // The table is looked up at each key press, so the keys follow whichever one is in
            // view and do nothing when there is none.
            if (TCell* table = ShownTable())
                table->zoomIn();
        });
    });
    connect(act_zoom_out, &QAction::triggered, this, [this] {
        RunHandler([this] {
            if (TCell* table = ShownTable())
                table->zoomOut();
        });
    });
    connect(act_zoom_reset, &QAction::triggered, this, [this] {
        RunHandler([this] {
            if (TCell* table = ShownTable())
                table->setZoom(1.0);
        });
    });
}

// Returns null when the cell is not visible or its widget is not a TCell, so callers must test the
// result.
TCell* TFormMain::ShownTable() const
{
    return cell->IsVisible() ? qobject_cast<TCell*>(cell->widget()) : nullptr;
}
