// The viewer's entry point. It takes no file from its command line and
// stores nothing between runs.
#include "AppSetup.h"
#include "ErrorBox.h"
#include "HugePageRestart.h"
#include "TCell.h"
#include "Unit_DataModule.h"
#include "Unit_MainForm.h"
#include "ViewerApplication.h"

#include <exception>
#include <memory>

int main(int argc, char* argv[])
{
    RestartWithHugePageMalloc(argv);
    TViewerApplication app(argc, argv);
    try {
        SetUpViewerApplication(app);
        TDataModule1 DataModule1;
        TFormMain FormMain(DataModule1, std::make_unique<TCell>());
        FormMain.show();
        return QApplication::exec();
    } catch (...) {
        ShowErrorBox(std::current_exception());
        return 1;
    }
}
