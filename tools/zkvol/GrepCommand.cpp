// zkvol grep: the cells of every table, or of one branch, that hold a text
// or match an expression, in tree order whatever the number of jobs.
#include "Args.h"
#include "Command.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "TerminalText.h"
#include "ToolSupport.h"
#include "search/VolumeSearch.h"

#include <atomic>
#include <thread>

namespace {

std::string Utf8(QStringView text)
{
    return text.toString().toStdString();
}

// hardware_concurrency may return 0 when the count is unknown, which becomes 1 here; 64 hardware
// threads become 16.
int DefaultJobs()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 16u));
}

// Writes hits to standard output and problems to standard error, and counts the lines against the
// limit. A false from Line passes through Print to the search callback, which is how the limit
// reaches the search.
class HitPrinter
{
public:
    HitPrinter(CommandIo& io, bool bTsv, std::size_t maxResults)
        : rIo(io), bTsv(bTsv), nMax(maxResults)
    {
    }

    // False once the results asked for are all out.
    bool Print(const SearchNode& node, const TableResult& result)
    {
        // A name hit comes out before the table is looked at, so it is reported even when the
        // table cannot be read.
        if (node.bNameHit && !Line(node, QString(), QString(), QStringView(), {}))
            return false;
        // Returns true so that one bad table does not end the search; the message does not count
        // as a result.
        if (result.unreadable) {
            rIo.err << "zkvol: cannot search " << TerminalSafe(Utf8(node.path)) << " (node "
                    << node.nodeId << ", table " << node.objectId
                    << "): " << TerminalSafe(Utf8(*result.unreadable)) << '\n';
            return true;
        }
        for (const CellHit& hit : result.hits) {
            const QString sheet = result.sheetNames[std::size_t(hit.sheet)];
            const QString cell = CellName(hit.col, hit.row);
            // Such an entry marks a cell that was given up on, not a match, so it goes to standard
            // error and uses up none of the limit.
            if (hit.match.eKind == TextMatch::TKind::TooComplex) {
                rIo.err << "zkvol: " << TerminalSafe(Utf8(node.path)) << ':'
                        << TerminalSafe(Utf8(sheet)) << '!' << Utf8(cell)
                        << ": the expression passed its match limits on this cell; not searched\n";
                continue;
            }
            if (!Line(node, sheet, cell, hit.text, hit.match))
                return false;
        }
        return true;
    }

    std::size_t Printed() const noexcept { return nPrinted; }

private:
    // Returns whether another line may follow, so the line that reaches the limit is written and
    // still gives false: with nMax 2 the first call returns true and the second false.
    bool Line(const SearchNode& node, const QString& sheet, const QString& cell, QStringView text,
              const TextMatch& match)
    {
        if (nPrinted >= nMax)
            return false;
        // An empty cell name marks a hit on the node's name. In TSV it keeps all five columns,
        // with sheet, cell and text empty, so readers can split each line alike; plain output ends
        // the path with "::".
        const bool bName = cell.isEmpty();
        if (bTsv) {
            rIo.out << node.nodeId << '\t' << EscapeField(Utf8(node.path)) << '\t'
                    << EscapeField(Utf8(sheet)) << '\t' << Utf8(cell) << '\t'
                    << (bName ? std::string() : EscapeField(Utf8(text))) << '\n';
        } else if (bName) {
            rIo.out << TerminalSafe(Utf8(node.path)) << "::\n";
        } else {
            rIo.out << TerminalSafe(Utf8(node.path)) << ':' << TerminalSafe(Utf8(sheet)) << '!'
                    << Utf8(cell) << ": " << TerminalSafe(Utf8(LineAt(text, match.start))) << '\n';
        }
        return ++nPrinted < nMax;
    }

    CommandIo& rIo;
    bool bTsv;
    std::size_t nMax;
    std::size_t nPrinted = 0;
};

} // namespace

// Checks the options and compiles the pattern before opening the volume, so a usage error costs no
// reading.
int RunGrep(std::span<const std::string> args, CommandIo& io)
{
    ArgList list(args);
    const bool bNoKey = list.TakeFlag("--no-key");
    SearchOptions options;
    options.bRegex = list.TakeFlag("--regex");
    options.bCaseSensitive = list.TakeFlag("--case-sensitive");
    options.bWidthSensitive = list.TakeFlag("--width-sensitive");
    const bool bNames = list.TakeFlag("--names");
    const bool bTsv = list.TakeFlag("--tsv");
    const auto nodeArg = list.TakeOption("--node");
    const auto jobsArg = list.TakeOption("--jobs");
    const auto maxArg = list.TakeOption("--max-results");
    const auto positionals = list.Positionals(2);
    std::optional<std::int32_t> root;
    if (nodeArg)
        root = ParseInt32(*nodeArg, "NODE_ID");
    int jobs = DefaultJobs();
    if (jobsArg) {
        jobs = ParseInt32(*jobsArg, "--jobs");
        if (jobs < 1 || jobs > 1024)
            throw UsageError("--jobs takes 1 to 1024");
    }
    // The largest value of the type, in effect no limit.
    std::size_t maxResults = std::size_t(-1);
    if (maxArg) {
        const int n = ParseInt32(*maxArg, "--max-results");
        if (n < 1)
            throw UsageError("--max-results takes a number from 1");
        maxResults = std::size_t(n);
    }
    options.pattern = QString::fromStdString(positionals[1]);
    if (options.pattern.isEmpty())
        throw UsageError("PATTERN is empty");
    const TextMatcher matcher(options);
    if (const auto& error = matcher.Error())
        throw UsageError("invalid regular expression at character " +
                         std::to_string(error->position) + ": " + error->message.toStdString());

    const auto db = OpenVolumeReadOnly(positionals[0], bNoKey);
    const std::optional<SearchPlan> plan = PlanSearch(*db, root, bNames ? &matcher : nullptr);
    if (!plan)
        throw ToolError("there is no node " + *nodeArg + " in the tree");
    HitPrinter printer(io, bTsv, maxResults);
    SearchRun run;
    run.jobs = jobs;
    // One table can never contribute more lines than the whole run may print, so the total serves
    // as the limit per table too.
    run.maxHitsPerTable = maxResults;
    // Stays false: this command ends a search early only through the callback's return value.
    const std::atomic<bool> stop = false;
    // result.node is an index into the plan's nodes, so the plan must live until the search
    // returns.
    RunSearch(*db, *plan, matcher, run, stop, [&](TableResult&& result) {
        return printer.Print(plan->nodes[result.node], result);
    });
    io.out.flush();
    // Only printed lines count: a run that met nothing but unreadable tables ends as not found.
    return printer.Printed() > 0 ? ExitOk : ExitNotFound;
}
