#include "DataProvider/volume/Unit_DataBase.h"

#include "DataProvider/connection/SchemaCheck.h"
#include "DataProvider/connection/SiblingOrder.h"
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/DocumentReads.h"
#include "DataProvider/volume/VolumeFileCheck.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "DataProvider/volume/VolumeKey.h"

#include <schema_facts.h>
#include <zkdb.h>

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

const char* const TreeNodeColumns = "select ID,ParentID,TreeNodeTypeID,ImageID,NodeName,ObjectID";

// Node names are labels; a longer one is a damaged or hostile volume.
constexpr std::size_t MaxNodeNameBytes = 64 * 1024;
// A node picture is a small icon; a larger one shows blank.
constexpr std::size_t MaxNodePictureBytes = 8 * 1024 * 1024;

TValueLimits TreeLimits(const TZKDB& db)
{
    return {.nMaxText = MaxNodeNameBytes, .nMaxTotal = db.ReadBudget(), .strWhat = "node names"};
}

TValueLimits PictureLimits(const TZKDB& db)
{
    return {
        .nMaxBlob = MaxNodePictureBytes, .nMaxTotal = db.ReadBudget(), .strWhat = "node pictures"};
}

// The parent id under which the per-parent query finds a row: the same
// comparison with the column's affinity and collation, against a 32-bit
// number as the query writes it; NULL where no such query finds the row.
const char* const ParentKeyColumn =
    ",case when ParentID=+cast(ParentID as integer) and cast(ParentID as integer) between "
    "-2147483648 and 2147483647 then cast(ParentID as integer) end as ParentKey";

std::string PerParentSql(std::int32_t treeId, const std::string& parent)
{
    return std::string(TreeNodeColumns) + " from " + TreeNodeTable +
           " where treeid=" + std::to_string(treeId) + " and parentid=" + parent;
}

std::string PerParentSql(std::int32_t treeId, std::int32_t parentId)
{
    return PerParentSql(treeId, std::to_string(parentId));
}

// The per-parent query with the parent as a parameter that the engine plans
// without looking at its value (the unary plus), as it plans the query of any
// parent that no partial index names.
std::string AnyParentSql(std::int32_t treeId)
{
    return PerParentSql(treeId, "+?1");
}

void CollectParent(void* pParents, long long value)
{
    if (value >= INT32_MIN && value <= INT32_MAX)
        static_cast<std::vector<std::int32_t>*>(pParents)->push_back(
            static_cast<std::int32_t>(value));
}

} // namespace

TDataBase::TDataBase(const std::string& str_db_file)
{
    const VolumeKey key = VolumeKey::FromEnvironment();
    OpenFile(str_db_file, &key);
}

TDataBase::TDataBase(const std::string& str_db_file, const VolumeKey* pKey, TSchemaCheck check)
{
    OpenFile(str_db_file, pKey);
    if (check == TSchemaCheck::Skipped) {
        bSchemaChecked = true;
        return;
    }
    try {
        EnsureSchemaChecked();
    } catch (const EZKDBError& e) {
        // A wrong key or a foreign file is reported by the first query, with
        // the engine's reason; only a refused schema fails the open.
        if (e.Code() == 0)
            throw;
    }
}

TDataBase::~TDataBase() = default;

void TDataBase::OpenFile(const std::string& str_db_file, const VolumeKey* pKey)
{
    // The file can vanish between choosing and opening it: that is an error to
    // report, not a reason to end the program.
    std::error_code ec;
    const auto status = std::filesystem::status(str_db_file, ec);
    if (!std::filesystem::exists(status))
        throw EZKDBError(TZKDBErrorKind::NotFound, "Volume file not found", str_db_file);
    if (std::filesystem::is_directory(status))
        throw EZKDBError(TZKDBErrorKind::NotFound, "Volume file not found",
                         str_db_file + " is a folder");
    if (const auto notVolume = CheckNotAVolume(str_db_file))
        throw ENotAVolume(notVolume->kind, notVolume->reason);

    pDB = std::make_unique<TZKDB>();
    if (!pDB->Open(str_db_file, pKey)) {
        // The engine only says that it could not open the file.
        std::string cause = pDB->ErrorMessage();
        if (const std::string why = WhyFileDoesNotOpen(str_db_file); !why.empty())
            cause += " (" + why + ")";
        throw EZKDBError("Could not open volume", cause, pDB->ErrorCode());
    }
    strFile = str_db_file;
    fileIdentity = FileIdentityOf(str_db_file);
}

void TDataBase::EnsureSchemaChecked() const
{
    // Every query comes through here; pDB is set by every constructor.
    assert(pDB != nullptr);
    if (bSchemaChecked)
        return;
    CheckVolumeSchema(*pDB);
    bSchemaChecked = true;
}

std::unique_ptr<TZKDBTable> TDataBase::GetTreeNodes(std::int32_t treeId,
                                                    std::int32_t parentId) const
{
    EnsureSchemaChecked();
    return pDB->Query(PerParentSql(treeId, parentId), TreeLimits(*pDB));
}

std::vector<std::int32_t> TDataBase::SpecialParents() const
{
    EnsureSchemaChecked();
    std::vector<std::int32_t> parents;
    const int rc = zkdbPartialIndexIntegers(pDB->Handle(), TreeNodeTable, CollectParent, &parents);
    if (rc != SQLITE_OK)
        RaiseEngineError(pDB->Handle(), rc == SQLITE_BUSY ? "ZKDB is Busy" : "Error executing SQL",
                         rc);
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    return parents;
}

void TDataBase::ForEachChildRow(
    std::int32_t treeId, const std::function<std::optional<std::int32_t>()>& next,
    const std::function<void(std::int32_t, const TZKDBTable&)>& visit) const
{
    EnsureSchemaChecked();
    pDB->ForEachRowOfEach(AnyParentSql(treeId), TreeLimits(*pDB), next, visit);
}

bool TDataBase::ForEachTreeNode(std::int32_t treeId,
                                std::optional<std::span<const std::int32_t>> parentIds,
                                const std::function<void(const TZKDBRow&)>& visit) const
{
    const auto sql = TreeOrderSql(treeId, parentIds);
    if (!sql)
        return false;
    pDB->ForEachRowInPlace(*sql, TreeLimits(*pDB), visit);
    return true;
}

std::optional<std::string>
TDataBase::TreeOrderSql(std::int32_t treeId,
                        std::optional<std::span<const std::int32_t>> parentIds) const
{
    EnsureSchemaChecked();
    // The plan of any parent that SpecialParents does not name.
    const TWholeTreeOrder order = FindWholeTreeOrder(*pDB, AnyParentSql(treeId), TreeNodeTable);
    std::string where = " where treeid=" + std::to_string(treeId);
    if (parentIds) {
        where += " and parentid in (";
        for (std::size_t i = 0; i < parentIds->size(); ++i)
            where += (i > 0 ? "," : "") + std::to_string((*parentIds)[i]);
        where += ')';
    }
    const std::string select =
        std::string(TreeNodeColumns) + ParentKeyColumn + " from " + TreeNodeTable;
    switch (order.eKind) {
    case TWholeTreeOrder::TKind::Table:
        return select + " not indexed" + where;
    case TWholeTreeOrder::TKind::Index:
        return select + where + " order by " + order.strOrderBy;
    case TWholeTreeOrder::TKind::PerParent:
        break;
    }
    return std::nullopt;
}

TDataBase::TWholeTreeQuery TDataBase::WholeTreeQuery(std::int32_t treeId) const
{
    EnsureSchemaChecked();
    switch (FindWholeTreeOrder(*pDB, AnyParentSql(treeId), TreeNodeTable).eKind) {
    case TWholeTreeOrder::TKind::Table:
        return TWholeTreeQuery::Scan;
    case TWholeTreeOrder::TKind::Index:
        return TWholeTreeQuery::OrderedIndex;
    case TWholeTreeOrder::TKind::PerParent:
        break;
    }
    return TWholeTreeQuery::ParentByParent;
}

std::unique_ptr<TDataBase> TDataBase::OpenAnother() const
{
    // The second connection opens the file by its path: a file put in its
    // place since would give rows of another volume.
    if (!fileIdentity || FileIdentityOf(strFile) != fileIdentity)
        return nullptr;
    std::unique_ptr<TZKDB> db = pDB->OpenAnother();
    if (!db || FileIdentityOf(strFile) != fileIdentity)
        return nullptr;
    std::unique_ptr<TDataBase> other(new TDataBase(std::move(db)));
    other->strFile = strFile;
    other->fileIdentity = fileIdentity;
    if (fOnAnotherOpened)
        fOnAnotherOpened(*other->pDB);
    // A file that no longer reads fails as any query of it does.
    other->EnsureSchemaChecked();
    // And the same volume as far as the engine can tell.
    for (const char* pragma : {"PRAGMA page_count", "PRAGMA schema_version"})
        if (pDB->ReadInt64(pragma) != other->pDB->ReadInt64(pragma))
            return nullptr;
    return other;
}

void TDataBase::SetOnAnotherOpened(std::function<void(const TZKDB&)> opened)
{
    fOnAnotherOpened = std::move(opened);
}

TDataBase::TReadTransaction::TReadTransaction(const TDataBase& db) : rDB(db)
{
    // Deferred: the read lock is taken by the first query and held to the end.
    rDB.pDB->ReadInt64("BEGIN");
}

TDataBase::TReadTransaction::~TReadTransaction()
{
    try {
        rDB.pDB->ReadInt64("COMMIT");
    } catch (const EZKDBError&) {
        // A read transaction holds no changes: ending it cannot lose any.
    }
}

std::optional<TBytes> TDataBase::GetObjectData(std::int32_t objectId) const
{
    return ReadIntoBuffer<TBytes>(
        [&](const TBlobSink& allocate) { return ReadObjectData(objectId, allocate); });
}

bool TDataBase::ReadObjectData(std::int32_t objectId, const TBlobSink& allocate) const
{
    EnsureSchemaChecked();
    return pDB->ReadBlob(std::string("select Data from ") + ObjectTable +
                             " where id=" + std::to_string(objectId),
                         allocate);
}

std::optional<std::uint64_t> TDataBase::ObjectDataSize(std::int32_t objectId) const
{
    EnsureSchemaChecked();
    // length() of a blob column reads the row's header only, never the
    // value's overflow pages; the first row answers, as for the document.
    const std::optional<std::int64_t> size = pDB->ReadInt64(
        std::string("select case when typeof(Data)='blob' then length(Data) end from ") +
        ObjectTable + " where id=" + std::to_string(objectId));
    if (!size || *size <= 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(*size);
}

std::unique_ptr<TZKDBTable> TDataBase::GetNodeImages() const
{
    EnsureSchemaChecked();
    return pDB->Query(std::string("select ID,Image from ") + NodeImageTable, PictureLimits(*pDB));
}

void TDataBase::ForEachNodeImage(const std::function<void(const TBytes*)>& visit) const
{
    EnsureSchemaChecked();
    pDB->ForEachRow(std::string("select ID,Image from ") + NodeImageTable, PictureLimits(*pDB),
                    [&visit](const TZKDBTable& row) { visit(row.GetBlob(1)); });
}
