// The viewer's entry point. It takes no file from its command line and
// stores nothing between runs.
#include "TCell.h"
#include "app/errors/ErrorBox.h"
#include "app/start/AppSetup.h"
#include "app/start/ViewerApplication.h"
#include "app/windows/Unit_DataModule.h"
#include "app/windows/Unit_MainForm.h"

#include <exception>
#include <memory>

int main(int argc, char* argv[])
{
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
