#pragma once

#include "DataProvider/tree/TreeNodeRows.h"
#include "DataProvider/volume/Unit_DataBase.h"

#include <QString>

#include <memory>
#include <optional>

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

    // The whole project tree of the open volume as its last whole read gave
    // it, so that expand-all, find and the print dialog need not read it again
    // (reading it costs a pass over the whole tree, of which a volume has many
    // rows). Read now when there is none; never one of an earlier volume.
    const TTreeNodeRows& WholeTree();
    // The one kept, or null.
    const TTreeNodeRows* KnownWholeTree() const noexcept;
    // Keeps tree, read from the open volume, as its whole tree.
    void KeepWholeTree(TTreeNodeRows tree);
    // The next WholeTree reads again (the file may have changed since).
    void ForgetWholeTree() noexcept;

private:
    std::optional<TTreeNodeRows> wholeTree;
    const TDataBase* pTreeOf = nullptr; // the volume wholeTree was read from
};
