#include "app/tree/ChildRowReader.h"

#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "app/tree/TreeNodeData.h"

namespace {

// Small expansions, and any on an indexed volume, stay with one query per
// parent; only a run of slow queries switches to the whole tree.
constexpr int QueriesBeforeSwitch = 4;
constexpr qint64 MillisecondsBeforeSwitch = 20;

} // namespace

TChildRowReader::TChildRowReader(const TDataBase& db, Mode mode, const TTreeNodeRows* known)
    : rDB(db), eMode(mode), pKnown(known)
{
    timer.start();
}

std::vector<TTreeNodeRow> TChildRowReader::operator()(std::int32_t parentId)
{
    if (pKnown || whole || eMode == Mode::WholeTree ||
        (nQueries >= QueriesBeforeSwitch && timer.elapsed() >= MillisecondsBeforeSwitch))
        return RowsOf(WholeTree().Children(parentId));
    ++nQueries;
    const auto table = rDB.GetTreeNodes(ProjectTreeId, parentId);
    return ReadTreeNodeRows(*table);
}

const TTreeNodeRows& TChildRowReader::WholeTree()
{
    if (pKnown)
        return *pKnown;
    if (!whole)
        whole.emplace(TTreeNodeRows::Load(rDB, ProjectTreeId));
    return *whole;
}
