// The File menu's print commands.
#include "Unit_MainForm.h"

void TFormMain::menu_print_setupClick() {}

void TFormMain::menu_print_cellClick() {}

void TFormMain::menu_print_formatClick() {}

void TFormMain::menu_printClick() {}
