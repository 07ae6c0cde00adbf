/*
 * Opens a volume file and answers questions about it with SQL, each result held complete in
 * memory. Both constructors end in OpenFile, which checks the path, then the file, then hands it
 * to the engine and throws at the first failure. A constructed object therefore has an open pDB,
 * which the query methods use without checking.
 */
#include "Unit_DataBase.h"

#include "VolumeFormat.h"
#include "VolumeFileCheck.h"
#include "VolumeKey.h"
#include "ZkdbError.h"

#include <filesystem>
#include <system_error>

namespace {

// TColumns finds these columns by name, so a name dropped here would make its reads throw
// std::out_of_range.
const char* const TreeNodeColumns = "select ID,ParentID,TreeNodeTypeID,ImageID,NodeName,ObjectID";

} // namespace

TDataBase::TDataBase(const std::string& str_db_file)
{
    // This key is wiped when the constructor ends, also when OpenFile throws.
    const VolumeKey key = VolumeKey::FromEnvironment();
    OpenFile(str_db_file, &key);
}

TDataBase::TDataBase(const std::string& str_db_file, const VolumeKey* pKey)
{
    OpenFile(str_db_file, pKey);
}

TDataBase::~TDataBase() = default;

void TDataBase::OpenFile(const std::string& str_db_file, const VolumeKey* pKey)
{
    // The file can vanish between choosing and opening it: that is an error to
    // report, not a reason to end the program.
    std::error_code ec;
    // With ec given, a failed lookup does not throw; it yields a status for which exists() is
    // false.
    const auto status = std::filesystem::status(str_db_file, ec);
    if (!std::filesystem::exists(status))
        throw EZKDBError("Volume file not found", str_db_file);
    if (std::filesystem::is_directory(status))
        throw EZKDBError("Volume file not found", str_db_file + " is a folder");
    if (const auto notVolume = CheckNotAVolume(str_db_file))
        throw ENotAVolume(notVolume->kind, notVolume->reason);

    // Stored before Open so that the connection can still be asked for its error message when
    // opening fails.
    pDB = std::make_unique<TZKDB>();
    if (!pDB->Open(str_db_file, pKey))
        throw EZKDBError("Could not open volume", pDB->ErrorMessage());
}

std::unique_ptr<TZKDBTable> TDataBase::GetTreeNodes(std::int32_t treeId,
                                                    std::int32_t parentId) const
{
    // There is no ORDER BY: the children come in the order of the engine's plan, which
    // TTreeNodeRows sets out to reproduce.
    return pDB->Query(std::string(TreeNodeColumns) + " from " + TreeNodeTable + " where treeid=" +
                      std::to_string(treeId) + " and parentid=" + std::to_string(parentId));
}

std::unique_ptr<TZKDBTable> TDataBase::GetAllTreeNodes(std::int32_t treeId) const
{
    return pDB->Query(std::string(TreeNodeColumns) + " from " + TreeNodeTable +
                      " where treeid=" + std::to_string(treeId));
}

std::optional<TBytes> TDataBase::GetObjectData(std::int32_t objectId) const
{
    const auto rows = pDB->Query(std::string("select Data from ") + ObjectTable +
                                 " where id=" + std::to_string(objectId));
    if (rows->AtEnd())
        return std::nullopt;
    const TBytes* blob = rows->GetBlob(0);
    if (!blob)
        return std::nullopt;
    // The bytes belong to rows, which ends with this call, so they are copied out.
    return *blob;
}

std::unique_ptr<TZKDBTable> TDataBase::GetNodeImages() const
{
    return pDB->Query(std::string("select ID,Image from ") + NodeImageTable);
}
