#pragma once

#include "DataProvider/connection/Zkdb.h"
#include "DataProvider/volume/VolumeFileCheck.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class VolumeKey;

// One open volume and the questions the windows ask of it. Opens read-only:
// the viewer never writes a volume.
class TDataBase
{
public:
    // Whether the tables are checked before the fixed queries may run on them.
    enum class TSchemaCheck
    {
        Required, // a volume whose tables are not plain stored tables is refused
        Skipped,  // for tools that only inspect the file and never run the fixed queries
    };

    // Opens str_db_file (UTF-8) with the volume key from the environment.
    explicit TDataBase(const std::string& str_db_file);
    // Opens with the given key; null opens a plain volume without a cipher.
    // Throws "Could not open volume" for a volume whose tables the fixed queries
    // must not read; a file that cannot be read at all fails at the first query.
    TDataBase(const std::string& str_db_file, const VolumeKey* pKey,
              TSchemaCheck check = TSchemaCheck::Required);
    TDataBase(const TDataBase&) = delete;
    TDataBase& operator=(const TDataBase&) = delete;
    virtual ~TDataBase();

    // The children of one node of one tree.
    std::unique_ptr<TZKDBTable> GetTreeNodes(std::int32_t treeId, std::int32_t parentId) const;
    // Every node of one tree, or the children of the given parents, in one
    // query: the columns of GetTreeNodes and then ParentKey, the parent id
    // whose per-parent query finds the row (NULL for none), handed to visit
    // one at a time so that a large tree is never held whole as a table. Each
    // parent's rows come in the order of its per-parent query, for every
    // parent that SpecialParents does not name. False, visiting nothing,
    // where no single query gives that order: then read parent by parent.
    bool ForEachTreeNode(std::int32_t treeId,
                         std::optional<std::span<const std::int32_t>> parentIds,
                         const std::function<void(const TZKDBRow&)>& visit) const;
    // How one query reads the whole of a tree in its per-parent order.
    enum class TWholeTreeQuery
    {
        Scan,          // one pass over the table in its own order
        OrderedIndex,  // one pass along an index
        ParentByParent // no single query: a query per parent
    };
    TWholeTreeQuery WholeTreeQuery(std::int32_t treeId) const;
    // A second read-only connection to the same volume, checked as this one
    // is, for reading on another thread; null where none can be had or where
    // the file at the path is no longer the one this connection reads.
    // Throws as any query does where the file no longer reads.
    std::unique_ptr<TDataBase> OpenAnother() const;
    // Called with each connection that OpenAnother opens, on the thread that
    // asked for it, before anything is read through it.
    void SetOnAnotherOpened(std::function<void(const TZKDB&)> opened);
    // While one lives, the queries of its connection read one version of the
    // volume: a writer that commits meanwhile changes nothing they see.
    class TReadTransaction
    {
    public:
        explicit TReadTransaction(const TDataBase& db);
        ~TReadTransaction();
        TReadTransaction(const TReadTransaction&) = delete;
        TReadTransaction& operator=(const TReadTransaction&) = delete;

    private:
        const TDataBase& rDB;
    };
    // Parents whose per-parent query the engine may plan apart from all others,
    // since a partial index names them: ask GetTreeNodes for their order.
    std::vector<std::int32_t> SpecialParents() const;
    // The rows of the per-parent queries of each parent that next gives, until
    // it gives none, through one prepared statement: for every parent that
    // SpecialParents does not name, the rows and order of GetTreeNodes.
    void ForEachChildRow(std::int32_t treeId,
                         const std::function<std::optional<std::int32_t>()>& next,
                         const std::function<void(std::int32_t, const TZKDBTable&)>& visit) const;
    // The document of a table; none for a missing, NULL or empty one.
    std::optional<TBytes> GetObjectData(std::int32_t objectId) const;
    // The same document copied once, straight into room that allocate gives;
    // false when there is none.
    bool ReadObjectData(std::int32_t objectId, const TBlobSink& allocate) const;
    // The size of the document GetObjectData would return, from its row alone,
    // without reading it; none where that returns none.
    std::optional<std::uint64_t> ObjectDataSize(std::int32_t objectId) const;
    std::unique_ptr<TZKDBTable> GetNodeImages() const;
    // The pictures of GetNodeImages in turn, each held only while visit runs
    // (null for a row without one).
    void ForEachNodeImage(const std::function<void(const TBytes*)>& visit) const;

    const TZKDB& DB() const noexcept { return *pDB; }

private:
    explicit TDataBase(std::unique_ptr<TZKDB> db) : pDB(std::move(db)) {}
    void OpenFile(const std::string& str_db_file, const VolumeKey* pKey);
    // Runs the schema check once it can be run; until then every query tries again.
    void EnsureSchemaChecked() const;
    // The SQL of ForEachTreeNode; none where no single query gives the
    // per-parent order.
    std::optional<std::string>
    TreeOrderSql(std::int32_t treeId, std::optional<std::span<const std::int32_t>> parentIds) const;

    std::unique_ptr<TZKDB> pDB;
    mutable bool bSchemaChecked = false;
    std::string strFile;
    // The file this connection reads, as the system names it; none where it
    // could not be told.
    std::optional<TFileIdentity> fileIdentity;
    std::function<void(const TZKDB&)> fOnAnotherOpened;
};
