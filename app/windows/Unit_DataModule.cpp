#include "Unit_DataModule.h"

TDataModule1::~TDataModule1()
{
    pDataBase.reset();
}
