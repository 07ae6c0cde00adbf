// Takes the README's pictures of the viewer: the main window with a volume
// open, a branch expanded and one table shown, and, when a second picture is
// named, the print dialog over it with that table's folder ticked, each saved
// as PNG. Run under Xvfb by scripts/screenshot; the viewer itself takes no
// file from its command line.
#include "TCell.h"
#include "app/start/AppSetup.h"
#include "app/start/AppStyle.h"
#include "app/start/ViewerApplication.h"
#include "app/tree/PrintTree.h"
#include "app/tree/ProjectTree.h"
#include "app/tree/ProjectTreeModel.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"
#include "app/windows/Unit_PrintProjectForm.h"

#include <QApplication>
#include <QEventLoop>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

QModelIndex FindNode(TProjectTree& tree, const QStringList& labels)
{
    const QAbstractItemModel* model = tree.model();
    QModelIndex node;
    for (const QString& label : labels) {
        QModelIndex next;
        for (int i = 0; i < model->rowCount(node) && !next.isValid(); ++i)
            if (model->index(i, 0, node).data().toString() == label)
                next = model->index(i, 0, node);
        if (!next.isValid())
            return {};
        tree.expand(next);
        node = next;
    }
    return node;
}

void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    TViewerApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(
            stderr,
            "usage: zkviewer_screenshot VOLUME.zkv4 OUT.png 'folder/.../table' [DIALOG.png]\n"
            "       (an empty table path leaves the home panel in view)\n");
        return 2;
    }
    try {
        SetUpViewerApplication(app);
        // The dark look, as a desktop's dark theme would give it.
        if (qEnvironmentVariable("ZKVIEWER_SCREENSHOT_PALETTE") == QStringLiteral("dark")) {
            QApplication::setStyle(QStringLiteral("Fusion"));
            QApplication::setPalette(DarkPalette());
        }
        TDataModule1 dataModule;
        TFormMain form(dataModule, std::make_unique<TCell>());
        // No window manager runs under Xvfb to maximise the window.
        form.setGeometry(form.screen()->availableGeometry());
        form.show();
        Settle(300);
        form.OpenVolume(QString::fromLocal8Bit(argv[1]));
        auto* tree = form.findChild<TProjectTree*>(QStringLiteral("tv_project"));
        const QString path = QString::fromLocal8Bit(argv[3]);
        if (!path.isEmpty()) {
            const QModelIndex table = FindNode(*tree, path.split(u'/'));
            if (!table.isValid()) {
                std::fprintf(stderr, "zkviewer_screenshot: no node %s\n", argv[3]);
                return 1;
            }
            tree->collapse(table);
            tree->SelectNode(table);
            form.tv_projectDblClick();
        }
        Settle(800);
        const auto save = [&form](const char* file) {
            if (form.screen()->grabWindow(0).save(QString::fromLocal8Bit(file), "PNG"))
                return true;
            std::fprintf(stderr, "zkviewer_screenshot: cannot write %s\n", file);
            return false;
        };
        if (!save(argv[2]))
            return 1;
        if (argc == 5) {
            TFormPrintProject dialog(&form, dataModule, &form.Control(), true, true);
            dialog.tbtn_expand_allClick();
            auto* ticks = dialog.findChild<TPrintTree*>(QStringLiteral("tv_project"));
            // The shown table's folder ticked, as a click on its box ticks it;
            // both trees hold the nodes in the same order.
            std::vector<int> rows;
            for (QModelIndex at = tree->currentIndex().parent(); at.isValid(); at = at.parent())
                rows.insert(rows.begin(), at.row());
            QModelIndex folder;
            for (const int row : rows)
                folder = ticks->model()->index(row, 0, folder);
            if (!folder.isValid())
                folder = ticks->model()->index(0, 0);
            ticks->ProjectModel()->SetStateIndex(folder, TProjectTreeModel::StateChecked);
            dialog.SetChildChecks(folder);
            dialog.UpdateParentChecks(folder);
            dialog.show();
            Settle(800);
            if (!save(argv[4]))
                return 1;
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zkviewer_screenshot: %s\n", e.what());
        return 1;
    }
}
