#pragma once

#include "Unit_DataBase.h"

#include <QString>

#include <memory>

// The application-wide data: the open volume, if any.
class TDataModule1
{
public:
    TDataModule1() = default;
    TDataModule1(const TDataModule1&) = delete;
    TDataModule1& operator=(const TDataModule1&) = delete;
    ~TDataModule1();

    // The open volume; null while none is open.
    std::unique_ptr<TDataBase> pDataBase;
    // The file it was opened from; empty while none is open.
    QString strVolumePath;
};
