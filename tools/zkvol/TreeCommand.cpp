#include "Args.h"
#include "Command.h"
#include "DataProvider/tree/TreeWalk.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "TerminalText.h"
#include "ToolSupport.h"

#include <string>

namespace {

void PrintTsv(std::ostream& out, const TTreeRowVisit& v)
{
    const TTreeNodeEntry& r = v.node;
    out << v.depth << '\t' << r.ID << '\t' << r.ParentID << '\t' << r.TreeNodeTypeID << '\t'
        << r.ImageID << '\t' << r.ObjectID << '\t' << EscapeField(r.NodeName()) << '\n';
}

// Past this depth the indentation stops growing and the depth is written as a
// number instead, so that a deep chain gives output linear in its nodes.
constexpr int MaxIndentDepth = 64;

void PrintIndented(std::ostream& out, const TTreeRowVisit& v)
{
    static const std::string indentation(MaxIndentDepth * 2, ' ');
    if (v.depth <= MaxIndentDepth)
        out.write(indentation.data(), v.depth * 2);
    else
        out << indentation << "[depth " << v.depth << "] ";
    out << TerminalSafe(v.node.NodeName());
    if (v.node.ObjectID > 0)
        out << "  [table " << v.node.ObjectID << ']';
    if (v.bCycle)
        out << "  [cycle: node " << v.node.ID << " is its own ancestor]";
    out << '\n';
}

} // namespace

int RunTree(std::span<const std::string> args, CommandIo& io)
{
    ArgList list(args);
    const bool bTsv = list.TakeFlag("--tsv");
    const bool bNoKey = list.TakeFlag("--no-key");
    const auto positionals = list.Positionals(1);

    const auto db = OpenVolumeReadOnly(positionals[0], bNoKey);
    const TTreeNodeRows tree = TTreeNodeRows::Load(*db, ProjectTreeId);
    std::size_t printed = 0;
    // Parent 0 counts as the top level's own id: a top-level node 0 is its own parent.
    const std::int32_t root[] = {0};
    WalkTreeRows(
        tree, 0, root,
        [&](const TTreeRowVisit& v) {
            if (bTsv)
                PrintTsv(io.out, v);
            else
                PrintIndented(io.out, v);
            ++printed;
        },
        DefaultMaxVisits(tree));
    if (printed == 0)
        throw ToolError("tree 1 has no nodes", ExitNotFound);
    return ExitOk;
}
