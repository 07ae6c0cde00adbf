// The main window of the peak-memory benchmarks, each a process of its own.
#pragma once

#include "TCell.h"
#include "app/tree/ProjectTree.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"

#include <QApplication>

#include <memory>

// Before the application is made: offscreen unless a platform is set.
inline void UseOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The main window over dataModule, 1280×900, shown, its first events through.
inline std::unique_ptr<TFormMain> ShowBenchWindow(TDataModule1& dataModule)
{
    auto form = std::make_unique<TFormMain>(dataModule, std::make_unique<TCell>());
    form->setWindowState(Qt::WindowNoState);
    form->resize(1280, 900);
    form->show();
    QApplication::processEvents();
    return form;
}

// The window's tree view, found by its object name.
inline TProjectTree* ProjectTreeOf(const TFormMain& form)
{
    return form.findChild<TProjectTree*>(QStringLiteral("tv_project"));
}
