#pragma once

#include "Zkdb.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class VolumeKey;

// One open volume and the questions the windows ask of it. Opens read-only:
// the viewer never writes a volume.
class TDataBase
{
public:
    // Opens str_db_file (UTF-8) with the volume key from the environment.
    explicit TDataBase(const std::string& str_db_file);
    // Opens with the given key; null opens a plain volume without a cipher.
    TDataBase(const std::string& str_db_file, const VolumeKey* pKey);
    TDataBase(const TDataBase&) = delete;
    TDataBase& operator=(const TDataBase&) = delete;
    virtual ~TDataBase();

    // The children of one node of one tree.
    std::unique_ptr<TZKDBTable> GetTreeNodes(std::int32_t treeId, std::int32_t parentId) const;
    // Every node of one tree in one query, same columns; group it with TTreeNodeRows.
    std::unique_ptr<TZKDBTable> GetAllTreeNodes(std::int32_t treeId) const;
    // The document of a table; none for a missing, NULL or empty one.
    std::optional<TBytes> GetObjectData(std::int32_t objectId) const;
    std::unique_ptr<TZKDBTable> GetNodeImages() const;

    const TZKDB& DB() const noexcept { return *pDB; }

private:
    void OpenFile(const std::string& str_db_file, const VolumeKey* pKey);

    std::unique_ptr<TZKDB> pDB;
};
