#pragma once

#include "DataProvider/tree/TreeNodeRows.h"

#include <QElapsedTimer>

#include <cstdint>
#include <optional>
#include <vector>

class TDataBase;

// Reads the children of nodes for one expansion. Reading one level ahead
// costs a query per child, and on a volume without an index each of those
// scans the whole tree; once they add up, one query for the whole tree is
// cheaper, and it gives the same rows in the same order.
class TChildRowReader
{
public:
    enum class Mode
    {
        PerParent, // a query per parent, the whole tree once they get costly
        WholeTree, // the whole tree at the first read
    };

    // A whole tree read already (may be null) serves every read.
    TChildRowReader(const TDataBase& db, Mode mode, const TTreeNodeRows* known = nullptr);

    std::vector<TTreeNodeRow> operator()(std::int32_t parentId);
    // The whole tree, read now if it has not been read yet.
    const TTreeNodeRows& WholeTree();

private:
    const TDataBase& rDB;
    Mode eMode;
    int nQueries = 0;
    QElapsedTimer timer;
    const TTreeNodeRows* pKnown;
    std::optional<TTreeNodeRows> whole;
};
