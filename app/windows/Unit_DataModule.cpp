#include "app/windows/Unit_DataModule.h"

#include "DataProvider/volume/VolumeFormat.h"

#include <stdexcept>
#include <utility>

TDataModule1::~TDataModule1()
{
    ForgetWholeTree();
    pDataBase.reset();
}

const TTreeNodeRows& TDataModule1::WholeTree()
{
    if (const TTreeNodeRows* known = KnownWholeTree())
        return *known;
    if (!pDataBase)
        throw std::logic_error("no open volume to read a tree from");
    KeepWholeTree(TTreeNodeRows::Load(*pDataBase, ProjectTreeId));
    return *wholeTree;
}

const TTreeNodeRows* TDataModule1::KnownWholeTree() const noexcept
{
    // A volume opened since (or none) has a tree of its own.
    if (!wholeTree || !pDataBase || pTreeOf != pDataBase.get())
        return nullptr;
    return &*wholeTree;
}

void TDataModule1::KeepWholeTree(TTreeNodeRows tree)
{
    wholeTree.emplace(std::move(tree));
    pTreeOf = pDataBase.get();
}

void TDataModule1::ForgetWholeTree() noexcept
{
    wholeTree.reset();
    pTreeOf = nullptr;
}
