/*
 * Ties the tree reader's life to the open volume's: the reader is made from the database, so it
 * goes first.
 */
#include "app/windows/Unit_DataModule.h"

#include <utility>

TDataModule1::~TDataModule1()
{
    DropTreeReader();
    pDataBase.reset();
}

TProjectTreeReader* TDataModule1::TreeReader()
{
    if (!pDataBase)
        return nullptr;
    // A volume opened since has a tree of its own.
    if (!pTreeReader || &pTreeReader->DataBase() != pDataBase.get())
        pTreeReader = std::make_unique<TProjectTreeReader>(*pDataBase);
    // The module stays the owner; the pointer ends with the next reader kept or dropped.
    return pTreeReader.get();
}

void TDataModule1::KeepTreeReader(std::unique_ptr<TProjectTreeReader> reader)
{
    pTreeReader = std::move(reader);
}

void TDataModule1::DropTreeReader() noexcept
{
    pTreeReader.reset();
}
