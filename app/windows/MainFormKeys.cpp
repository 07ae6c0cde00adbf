// Keys of the whole main window: they act whether the tree, the table or the
// find bar has the focus (opening a table gives the focus back to the tree).
#include "app/errors/GuardedHandler.h"
#include "app/windows/Unit_MainForm.h"

#include <QAction>
#include <QKeySequence>

namespace {

// The window is the action's parent and so deletes it. None of these keys has a menu item, so
// addAction on the window is what makes the shortcut work at all: an action that sits on no widget
// never fires.
QAction* AddWindowKey(QMainWindow* window, const QString& name, const QString& text,
                      const QList<QKeySequence>& keys)
{
    auto* action = new QAction(text, window);
    action->setObjectName(name);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(action);
    return action;
}

} // namespace

void TFormMain::BuildWindowKeys()
{
    // Two sequences for one action: Ctrl with the = key works without Shift, and ZoomIn adds the
    // platform's own zoom-in key.
    act_zoom_in = AddWindowKey(this, QStringLiteral("act_zoom_in"), QStringLiteral("放大"),
                               {QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence::ZoomIn});
    act_zoom_out = AddWindowKey(this, QStringLiteral("act_zoom_out"), QStringLiteral("缩小"),
                                {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
    act_zoom_reset = AddWindowKey(this, QStringLiteral("act_zoom_reset"),
                                  QStringLiteral("原始大小"), {QKeySequence(Qt::CTRL | Qt::Key_0)});

    act_find = AddWindowKey(this, QStringLiteral("act_find"), QStringLiteral("查找"),
                            {QKeySequence(Qt::CTRL | Qt::Key_F)});
    act_find_next = AddWindowKey(this, QStringLiteral("act_find_next"), QStringLiteral("下一个"),
                                 {QKeySequence(Qt::Key_F3)});
    act_find_prev = AddWindowKey(this, QStringLiteral("act_find_prev"), QStringLiteral("上一个"),
                                 {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
    connect(act_find, &QAction::triggered, this, [this] { RunHandler([this] { StartFind(); }); });
    // F3 and Shift+F3 differ only in the direction passed on. With no search text yet, FindAgain
    // opens the bar instead of searching.
    connect(act_find_next, &QAction::triggered, this,
            [this] { RunHandler([this] { FindAgain(true); }); });
    connect(act_find_prev, &QAction::triggered, this,
            [this] { RunHandler([this] { FindAgain(false); }); });

    // The zoom keys ask for the table at each press, so a press with no table in view does
    // nothing.
    connect(act_zoom_in, &QAction::triggered, this, [this] {
        RunHandler([this] {
            if (ISheetControl* table = ShownTable())
                table->zoomIn();
        });
    });
    connect(act_zoom_out, &QAction::triggered, this, [this] {
        RunHandler([this] {
            if (ISheetControl* table = ShownTable())
                table->zoomOut();
        });
    });
    connect(act_zoom_reset, &QAction::triggered, this, [this] {
        RunHandler([this] {
            // 1.0 is the factor that ShowZoom reports as 100%.
            if (ISheetControl* table = ShownTable())
                table->setZoom(1.0);
        });
    });
}

// The pointer is borrowed, as cell stays the owner. Null means that no table is in view, which
// each caller has to test for.
ISheetControl* TFormMain::ShownTable() const
{
    return cell->IsVisible() ? cell.get() : nullptr;
}
