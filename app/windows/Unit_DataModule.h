#pragma once

#include "DataProvider/tree/ProjectTreeReader.h"
#include "DataProvider/volume/Unit_DataBase.h"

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

    // How the open volume's project tree is read, and its whole tree once
    // read; null while none is open. Never the reader of an earlier volume:
    // one is made for pDataBase where it has none.
    TProjectTreeReader* TreeReader();
    // Keeps reader, made for pDataBase, as its tree reader.
    void KeepTreeReader(std::unique_ptr<TProjectTreeReader> reader);
    // Stops the tree reader's read and lets it go, before the volume goes.
    void DropTreeReader() noexcept;

private:
    std::unique_ptr<TProjectTreeReader> pTreeReader;
};
