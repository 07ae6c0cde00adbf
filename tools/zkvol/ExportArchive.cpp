/*
 * Turns a volume's tree, or one branch of it, into a single PDF. Arguments are checked first; then
 * the volume is opened, the tree is flattened into a list of nodes with a parallel list of their
 * ids, and the reads are checked as a whole. Only after that is a temporary output file made and
 * handed to the printer, together with callbacks that read a table's bytes and show progress.
 * Skipped nodes come back as indexes into the same lists. The file gets its final name in the last
 * step, so an exception before that leaves no finished PDF.
 */
#include "ExportArchive.h"

#include "ArchivePrinter.h"
#include "Args.h"
#include "DataProvider/tree/TreeWalk.h"
#include "DataProvider/volume/DocumentReads.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "ExportArgs.h"
#include "GuiApplication.h"
#include "OutputFile.h"
#include "TerminalText.h"
#include "ToolSupport.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <unistd.h>

namespace {

// Parent 0 counts as the top level's own id, as in zkvol tree.
const std::int32_t TopLevel[] = {0};

// The nodes to archive, in tree order: the whole tree, or the branch of the
// first node with id `root` that the walk meets.
std::vector<zksheet::render::ArchiveNode> CollectNodes(const TTreeNodeRows& tree,
                                                       std::optional<std::int32_t> root,
                                                       std::vector<std::int32_t>* nodeIds)
{
    // Grows in step with nodeIds: index i means the same node in both, which RunExportArchive
    // relies on when it reports a skipped node.
    std::vector<zksheet::render::ArchiveNode> nodes;
    int branchDepth = -1; // depth of the chosen node while inside its branch
    bool bDone = false;
    WalkTreeRows(
        tree, 0, TopLevel,
        [&](const TTreeRowVisit& v) {
            // The callback returns nothing, so the walk goes on calling it after the branch has
            // ended. Without this flag the children of the next sibling, deeper than branchDepth
            // again, would be added too.
            if (bDone)
                return;
            int depth = v.depth;
            if (root) {
                // The first node no deeper than the chosen one ends the branch. With the chosen
                // node at depth 2, the nodes after it at depths 3 and 4 are kept, and the next one
                // at depth 2 or less stops the collecting.
                if (branchDepth >= 0 && v.depth <= branchDepth) {
                    bDone = true;
                    return;
                }
                if (branchDepth < 0) {
                    if (v.node.ID != *root)
                        return;
                    branchDepth = v.depth;
                }
                // Depths count from the chosen node: with branchDepth 2, it becomes 0 and its
                // children become 1.
                depth -= branchDepth;
            }
            nodes.push_back({QString::fromUtf8(v.node.NodeName()), depth, v.node.ObjectID});
            nodeIds->push_back(v.node.ID);
        },
        DefaultMaxVisits(tree));
    return nodes;
}

// "12/1000 tables, 63 pages, 4.2 s" on one line that rewrites itself.
class TerminalProgress
{
public:
    // Whether to show anything is decided once, from the process's standard error and not from the
    // stream passed in, so redirected output holds no progress lines.
    explicit TerminalProgress(std::ostream& err) : rErr(err), bShown(isatty(fileno(stderr)) == 1) {}
    ~TerminalProgress()
    {
        // Ends the rewritten line, so that the next message starts on a line of its own.
        if (bWritten)
            rErr << '\n' << std::flush;
    }
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void Show(const zksheet::render::ArchiveProgress& p)
    {
        if (!bShown)
            return;
        const auto now = Clock::now();
        const bool bLast = p.tablesDone == p.tablesTotal;
        // At most one update per 200 ms, but the first call and the one that reaches the total get
        // through, so the final counts stay on screen.
        if (bWritten && !bLast && now - last < std::chrono::milliseconds(200))
            return;
        last = now;
        const double seconds = std::chrono::duration<double>(now - start).count();
        std::ostringstream line;
        // The carriage return goes back to the start of the line, and the three blanks at the end
        // cover what a slightly longer text left there.
        line << "\rzkvol: " << p.tablesDone << '/' << p.tablesTotal << " tables, " << p.pages
             << " pages, " << std::fixed << std::setprecision(1) << seconds << " s   ";
        rErr << line.str() << std::flush;
        bWritten = true;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::ostream& rErr;
    const bool bShown;
    bool bWritten = false;
    // Set when the object is made, so the seconds shown include the time before the first update.
    Clock::time_point start = Clock::now();
    // Read only once bWritten is true, and by then Show has set it.
    Clock::time_point last;
};

} // namespace

// Looks at the raw arguments without taking any, so the command chosen afterwards can parse them
// from the start. Nothing after "--" counts as an option here.
bool IsArchiveExport(std::span<const std::string> args)
{
    for (const std::string& a : args) {
        if (a == "--")
            break;
        if (a == "--all" || a == "--node" || a.starts_with("--node="))
            return true;
    }
    return false;
}

int RunExportArchive(std::span<const std::string> args, CommandIo& io)
{
    // Options are taken out of the list one by one; the positionals are read last, from what
    // remains.
    ArgList list(args);
    const ExportArgs common = TakeExportArgs(list);
    const bool bAll = list.TakeFlag("--all");
    const auto nodeArg = list.TakeOption("--node");
    const auto jobsArg = list.TakeOption("--jobs");
    const bool bVolume = list.TakeFlag("--archive-volume");
    const bool bDuplex = list.TakeFlag("--duplex");
    const std::vector<std::string> fieldArgs = list.TakeRepeatedOption("--field");
    const auto positionals = list.Positionals(1);
    // Equal means both were given or neither was; exactly one of the two is needed.
    if (bAll == nodeArg.has_value())
        throw UsageError("give either --all or --node NODE_ID");
    std::optional<std::int32_t> root;
    if (nodeArg)
        root = ParseInt32(*nodeArg, "NODE_ID");
    // 0 stands for no --jobs; the range check keeps a user from entering it.
    int jobs = 0;
    if (jobsArg) {
        jobs = ParseInt32(*jobsArg, "--jobs");
        if (jobs < 1 || jobs > 1024)
            throw UsageError("--jobs takes 1 to 1024");
    }
    if ((bDuplex || !fieldArgs.empty()) && !bVolume)
        throw UsageError("--duplex and --field go with --archive-volume");
    zksheet::render::ArchiveCover cover;
    // Marks the fields named on the command line, so that an explicit empty value is not replaced
    // by the default title further down.
    std::vector<bool> given(zksheet::render::kArchiveFieldCount, false);
    for (const std::string& field : fieldArgs) {
        const size_t equals = field.find('=');
        // An argument without "=" gets -1, as an unknown name does, so both end in the same
        // message and the code below can count on a valid position.
        const int at = equals == std::string::npos
                           ? -1
                           : zksheet::render::archiveFieldIndex(
                                 QString::fromStdString(field.substr(0, equals)));
        if (at < 0) {
            std::string names;
            for (const QString& name : zksheet::render::archiveFieldNames())
                names += (names.empty() ? "" : ", ") + name.toStdString();
            throw UsageError("--field takes NAME=VALUE with NAME one of " + names);
        }
        // Split at the first "=", so the value may hold more of them: "A=b=c" gives the value
        // "b=c". When a field is repeated, the last value stays.
        cover.fields[size_t(at)] = QString::fromStdString(field.substr(equals + 1));
        given[size_t(at)] = true;
    }
    if (!common.outPath)
        throw UsageError("missing -o OUT.pdf");
    const std::string& outPath = *common.outPath;
    // Fails before the volume is opened and the tree read; NewFile looks again, since the name may
    // be taken in the meantime.
    if (!common.bForce)
        RefuseExisting(outPath);

    const auto db = OpenVolumeReadOnly(positionals[0], common.bNoKey);
    const TTreeNodeRows tree = TTreeNodeRows::Load(*db, ProjectTreeId);
    std::vector<std::int32_t> nodeIds;
    const std::vector<zksheet::render::ArchiveNode> nodes = CollectNodes(tree, root, &nodeIds);
    if (root && nodes.empty())
        throw ToolError("there is no node " + *nodeArg + " in the tree", ExitNotFound);

    // Tables may share their stored data: the whole archive is refused, before
    // anything is printed, when it would read more than the volume allows.
    TDocumentReads reads(*db);
    std::vector<std::int32_t> objectIds;
    // Nodes without a positive object id have no table to read; they stay in nodes but add nothing
    // to the check.
    for (const zksheet::render::ArchiveNode& node : nodes)
        if (node.objectId > 0)
            objectIds.push_back(node.objectId);
    reads.CheckFits(objectIds);

    // Held in a variable so that an application made here lives until the function ends, past the
    // printing.
    const auto app = EnsureGuiApplication();
    NewFile file(outPath, common.bForce);
    zksheet::render::ArchiveOptions options;
    options.overlay = common.bOverlay;
    options.pdfa = common.bPdfA;
    options.choices = common.choices;
    options.threads = jobs;
    options.maxPages = common.maxPages;
    // With a root the list is not empty, and its first entry is the chosen node. Otherwise the
    // file name without its last suffix serves: "site.a.zkv4" gives "site.a".
    options.title = root ? nodes.front().title
                         : QFileInfo(QString::fromStdString(positionals[0])).completeBaseName();
    if (bVolume) {
        // The branch is the 案卷: its own node holds it, folders below it are named.
        if (!given[0])
            cover.fields[0] = options.title;
        options.volume = zksheet::render::ArchiveVolume{cover, bDuplex, root ? 1 : 0};
    }
    const auto fetch = [&reads](std::int32_t objectId) {
        return reads.ReadAs<QByteArray>(objectId);
    };
    zksheet::render::ArchiveResult result;
    {
        // The inner scope destroys the progress line before the messages about skipped tables are
        // written.
        TerminalProgress shown(io.err);
        result = zksheet::render::printArchive(nodes, fetch,
                                               QString::fromStdString(file.TempPath()), options,
                                               [&shown](const zksheet::render::ArchiveProgress& p) {
                                                   shown.Show(p);
                                                   return true;
                                               });
    }
    for (const zksheet::render::ArchiveSkip& skip : result.skipped) {
        const zksheet::render::ArchiveNode& node = nodes[size_t(skip.node)];
        io.err << "zkvol: skipped " << TerminalSafe(node.title.toStdString()) << " (node "
               << nodeIds[size_t(skip.node)] << ", table " << node.objectId
               << "): " << TerminalSafe(skip.reason.toStdString());
        // Said as the list's 备注 says it.
        if (bVolume && skip.kind == zksheet::render::ArchiveSkipKind::OverPageLimit)
            io.err << " — " << zksheet::render::archiveOverLimitNote().toStdString();
        io.err << '\n';
    }
    // Throwing here leaves the file uncommitted, so its destructor removes the temporary one. The
    // status tells a run that printed no table from one whose output failed.
    if (!result.written) {
        const bool bNothing = result.tablesPrinted == 0;
        throw ToolError((bNothing ? "nothing written: " : "cannot write " + outPath + ": ") +
                            result.error.toStdString(),
                        bNothing ? ExitNotFound : ExitError);
    }
    file.Commit();
    // A PDF with skipped tables is still kept, but the status lets a script see that it is not
    // complete.
    return result.skipped.empty() ? ExitOk : ExitNotFound;
}
