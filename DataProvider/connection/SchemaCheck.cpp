#include "DataProvider/connection/SchemaCheck.h"

#include "DataProvider/connection/NameCompare.h"
#include "DataProvider/connection/Zkdb.h"
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/VolumeErrors.h"

#include <schema_facts.h>
#include <zkdb.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TRequiredTable
{
    const char* name;
    std::initializer_list<const char*> columns;
};

// Every column that the fixed queries name, by table.
const TRequiredTable RequiredTables[] = {
    {"treenode", {"ID", "ParentID", "TreeNodeTypeID", "ImageID", "NodeName", "ObjectID", "treeid"}},
    {"Object", {"id", "Data"}},
    {"treenodeimagedict", {"ID", "Image"}},
};

// table_xinfo's "hidden" values of generated columns.
constexpr int GeneratedVirtual = 2;
constexpr int GeneratedStored = 3;

// Never returns, which is why the view and virtual table cases in CheckVolumeSchema need no break:
// control cannot run on into the next case.
[[noreturn]] void Refuse(const std::string& cause)
{
    throw EVolumeRefused(cause);
}

int ObjectKind(const TZKDB& db, const char* table)
{
    int kind = ZKDB_OBJECT_NONE;
    // A failed call must throw here: kind still holds ZKDB_OBJECT_NONE then, and an unreadable
    // schema would pass for a missing table.
    const int rc = zkdbSchemaObjectKind(db.Handle(), table, &kind);
    if (rc != SQLITE_OK)
        RaiseEngineError(db.Handle(), rc == SQLITE_BUSY ? "ZKDB is Busy" : "Error executing SQL",
                         rc);
    return kind;
}

void CheckColumns(const TZKDB& db, const TRequiredTable& required)
{
    // Only ever run on a stored table: on a view or virtual table this pragma
    // would compile the view or call the module.
    const auto info = db.Query(std::string("PRAGMA table_xinfo(\"") + required.name + "\")");
    const std::int32_t nameColumn = info->ColumnIndex("name");
    const std::int32_t hiddenColumn = info->ColumnIndex("hidden");
    std::vector<std::string> names;
    for (; !info->AtEnd(); info->MoveNext()) {
        const std::string name = info->GetText(nameColumn);
        const std::int32_t hidden = info->GetInt(hiddenColumn);
        if (hidden == GeneratedVirtual || hidden == GeneratedStored)
            Refuse(std::string(required.name) + "." + name + " is a generated column");
        names.push_back(name);
    }
    // Extra columns and a different column order pass; only a listed name without a match is
    // refused.
    for (const char* column : required.columns) {
        const bool present = std::any_of(names.begin(), names.end(), [column](const auto& name) {
            return SameName(name, column);
        });
        if (!present)
            Refuse(std::string(required.name) + " has no column " + column);
    }
}

} // namespace

void CheckVolumeSchema(const TZKDB& db)
{
    for (const TRequiredTable& required : RequiredTables) {
        switch (ObjectKind(db, required.name)) {
        case ZKDB_OBJECT_NONE:
            break;
        case ZKDB_OBJECT_VIEW:
            Refuse(std::string(required.name) + " is a view, not a table");
        case ZKDB_OBJECT_VIRTUAL_TABLE:
            Refuse(std::string(required.name) + " is a virtual table, not a table");
        default:
            CheckColumns(db, required);
            break;
        }
    }
}
