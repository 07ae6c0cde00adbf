#include "EngineDiff.h"

#include "EngineApi.h"
#include "page_codec.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string_view>
#include <vector>

namespace enginediff {

namespace {

namespace fs = std::filesystem;

constexpr int kOk = 0;
constexpr int kRow = 100;
constexpr int kDone = 101;
constexpr int kInteger = 1;
constexpr int kFloat = 2;
constexpr int kText = 3;
constexpr int kBlob = 4;
constexpr int kLimitLength = 0;

// Bounds on what one statement may cost, the same in every engine, so that a
// generated script cannot hang the run or take the machine's memory. One
// operation may build a value of tens of kilobytes (printf, replace), so
// half a million of them already take seconds under the sanitizers.
constexpr int kProgressEvery = 1000;
constexpr int kProgressPerStatement = 500;
constexpr int kMaxValueBytes = 4000000;
constexpr int kRowsKept = 2000;
// Longer values are compared by length and hash.
constexpr std::size_t kValueShown = 200;

const std::string kVolumeKey = "ZKDIFF-TEST-KEY1";

// Messages that the adaptation words differently on purpose: the reference's
// text, then the volume engine's.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kOwnMessages = {{
    {"SQL logic error", "SQL logic error or missing database"},
    {"bad parameter or other API misuse", "library routine called out of sequence"},
    {"file is not a database", "file is encrypted or is not a database"},
}};

struct Subject
{
    const EngineApi* api;
    bool keyed;
    std::string path;
    void* db = nullptr;
    // Progress calls left to the statement running.
    int progressLeft = 0;
};

int CountProgress(void* arg)
{
    return --static_cast<Subject*>(arg)->progressLeft < 0;
}

std::string Text(const char* text)
{
    return text ? text : "(null)";
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Text as the volume engine would give it: the reference's prefix replaced.
std::string Normalized(const Subject& s, std::string text)
{
    if (std::string_view(s.api->prefix) == "zkdb_")
        return text;
    ReplaceAll(text, "sqlite_", "zkdb_");
    ReplaceAll(text, "SQLITE_", "ZKDB_");
    ReplaceAll(text, "btreeInitPage() returns", "zkdbBtreeInitPage() returns");
    return text;
}

std::string NormalizedMessage(const Subject& s, const char* message)
{
    std::string text = Text(message);
    if (std::string_view(s.api->prefix) != "zkdb_") {
        for (const auto& [theirs, ours] : kOwnMessages) {
            if (text == theirs)
                text = ours;
        }
    }
    return Normalized(s, text);
}

std::string Hex(const unsigned char* bytes, std::size_t n)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

std::string Shown(const std::string& value)
{
    if (value.size() <= kValueShown)
        return value;
    std::uint64_t hash = 1469598103934665603ull;
    for (const unsigned char ch : value)
        hash = (hash ^ ch) * 1099511628211ull;
    char buf[64];
    std::snprintf(buf, sizeof(buf), "<%zu bytes, %016llx>", value.size(),
                  static_cast<unsigned long long>(hash));
    return value.substr(0, 40) + buf;
}

std::string Value(const Subject& s, void* st, int i)
{
    const EngineApi& api = *s.api;
    switch (api.columnType(st, i)) {
    case kInteger:
        return "i" + std::to_string(api.columnInt64(st, i));
    case kFloat: {
        char buf[40];
        std::snprintf(buf, sizeof(buf), "r%.17g", api.columnDouble(st, i));
        return buf;
    }
    case kText: {
        const unsigned char* text = api.columnText(st, i);
        const int n = api.columnBytes(st, i);
        return "t'" + Shown(Normalized(s, std::string(reinterpret_cast<const char*>(text), n))) +
               "'";
    }
    case kBlob: {
        const void* blob = api.columnBlob(st, i);
        const int n = api.columnBytes(st, i);
        return "x" + Shown(Hex(static_cast<const unsigned char*>(blob), std::size_t(n)));
    }
    default:
        return "null";
    }
}

// Runs every statement of sql, like the library's exec: rows as text, then
// the error that stopped it, if any. Rows past kRowsKept are not read.
std::string Outcome(Subject& s, const std::string& sql,
                    std::vector<std::string>* firstColumn = nullptr)
{
    const EngineApi& api = *s.api;
    s.progressLeft = kProgressPerStatement;
    std::string out;
    const char* rest = sql.c_str();
    while (*rest) {
        void* st = nullptr;
        const char* tail = nullptr;
        if (api.prepare(s.db, rest, -1, &st, &tail) != kOk) {
            out += "error " + std::to_string(api.extendedErrcode(s.db)) + ": " +
                   NormalizedMessage(s, api.errmsg(s.db)) + "\n";
            return out;
        }
        rest = tail;
        if (!st)
            continue;
        const int columns = api.columnCount(st);
        for (int i = 0; i < columns; ++i)
            out += std::string(i ? "," : "[") + Normalized(s, Text(api.columnName(st, i)));
        if (columns)
            out += "]\n";
        int rc;
        int rows = 0;
        while ((rc = api.step(st)) == kRow && rows++ < kRowsKept) {
            for (int i = 0; i < columns; ++i)
                out += (i ? " " : "") + Value(s, st, i);
            out += "\n";
            if (firstColumn && columns && api.columnType(st, 0) == kText)
                firstColumn->emplace_back(reinterpret_cast<const char*>(api.columnText(st, 0)));
        }
        if (rc != kRow && rc != kDone) {
            out += "error " + std::to_string(api.extendedErrcode(s.db)) + ": " +
                   NormalizedMessage(s, api.errmsg(s.db)) + "\n";
            api.finalize(st);
            return out;
        }
        api.finalize(st);
    }
    return out;
}

// The outcome with the rows of each result in sorted order: where a query
// orders by the engine's own names, the prefix changes the order.
std::string SortedRows(const std::string& outcome)
{
    std::string out;
    std::vector<std::string> rows;
    auto flush = [&] {
        std::sort(rows.begin(), rows.end());
        for (const std::string& row : rows)
            out += row + "\n";
        rows.clear();
    };
    std::size_t at = 0;
    while (at < outcome.size()) {
        const std::size_t end = outcome.find('\n', at);
        const std::string line = outcome.substr(at, end - at);
        at = end == std::string::npos ? outcome.size() : end + 1;
        if (line.starts_with("[") || line.starts_with("error ")) {
            flush();
            out += line + "\n";
        } else {
            rows.push_back(line);
        }
    }
    flush();
    return out;
}

bool HasPrefixMark(const std::string& sql)
{
    return sql.find(kPrefixMark) != std::string::npos ||
           sql.find(kUpperPrefixMark) != std::string::npos;
}

bool Open(Subject& s, std::string& problem)
{
    const EngineApi& api = *s.api;
    if (api.open(s.path.c_str(), &s.db) != kOk) {
        problem = std::string(api.name) + ": cannot open " + s.path + ": " + api.errmsg(s.db);
        return false;
    }
    if (s.keyed && api.key(s.db, kVolumeKey.data(), int(kVolumeKey.size())) != kOk) {
        problem = std::string(api.name) + ": key refused: " + api.errmsg(s.db);
        return false;
    }
    api.onProgress(s.db, kProgressEvery, CountProgress, &s);
    api.limit(s.db, kLimitLength, kMaxValueBytes);
    // Files on disk, but no waiting for the disk: the result is the same.
    Outcome(s, "PRAGMA synchronous=OFF");
    return true;
}

void Close(Subject& s)
{
    if (s.db)
        s.api->close(s.db);
    s.db = nullptr;
}

std::string Label(const Subject& s)
{
    return std::string(s.api->name) + (s.keyed ? " enciphered" : " plain");
}

std::string Clip(const std::string& text)
{
    return text.size() > 1500 ? text.substr(0, 1500) + "…\n" : text;
}

// What a reopened database holds: its check, its schema and every table's rows.
std::string Contents(Subject& s)
{
    const std::string p = s.api->prefix;
    std::string out = Outcome(s, "PRAGMA integrity_check");
    out += Outcome(s, "PRAGMA encoding; PRAGMA user_version; PRAGMA auto_vacuum");
    out += SortedRows(Outcome(s, "SELECT name, type, tbl_name, sql FROM " + p + "master"));
    std::vector<std::string> tables;
    Outcome(s, "SELECT name FROM " + p + "master WHERE type = 'table'", &tables);
    std::map<std::string, std::string> rows;
    for (const std::string& table : tables) {
        std::string quoted = table;
        ReplaceAll(quoted, "\"", "\"\"");
        const std::string text = Outcome(s, "SELECT * FROM \"" + quoted + "\"");
        // ANALYZE writes its rows table by table in the order of the
        // schema's hash of names, which the prefix changes.
        rows[Normalized(s, table)] = table.starts_with(p) ? SortedRows(text) : text;
    }
    for (const auto& [table, text] : rows)
        out += table + ":\n" + text;
    return out;
}

// The root page of every table and index of a database.
std::vector<std::uint32_t> RootPages(Subject& s)
{
    const std::string rows =
        Outcome(s, "SELECT rootpage FROM " + std::string(s.api->prefix) + "master");
    std::vector<std::uint32_t> roots;
    for (std::size_t at = rows.find("\ni"); at != std::string::npos; at = rows.find("\ni", at + 1))
        roots.push_back(std::uint32_t(std::strtoul(rows.c_str() + at + 2, nullptr, 10)));
    return roots;
}

std::vector<unsigned char> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Be32(const std::vector<unsigned char>& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
           (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}

std::uint32_t Be16(const std::vector<unsigned char>& b, std::size_t at)
{
    return (std::uint32_t(b[at]) << 8) | b[at + 1];
}

// Bytes of a file that hold nothing: a page's free space and freeblocks, the
// tail of a last overflow page, free-list leaves. The pager may take such a
// page from a part of the file never written, which reads as zeros: plain,
// the zeros stay, enciphered they decipher to the keystream, and both go back
// to disk with the page. So these bytes differ by design between the two
// files; every byte that a b-tree reads must still agree.
class UnusedBytes
{
public:
    UnusedBytes(const std::vector<unsigned char>& file, std::size_t pageSize)
        : file_(file), pageSize_(pageSize), usable_(pageSize - file[20]),
          pages_(file.size() / pageSize), unused_(file.size(), false), seen_(pages_, false)
    {
        // Free-list leaf pages are not written when freed, so a file may hold
        // them as a hole of zeros, as the library leaves them with any page
        // codec: freePage2 marks a new leaf sqlite3PagerDontWrite (sqlite3.c
        // 3.31.1, line 70411), which skips the write outside a statement's
        // savepoint (line 57657), and pager_truncate grows the file with a
        // page of plain zeros (line 54091). Enciphered, a page of zeros would
        // be the keystream itself.
        std::uint32_t trunk = Be32(file, 32);
        for (std::size_t n = 0; valid(trunk) && n < pages_; ++n) {
            const std::size_t base = std::size_t(trunk - 1) * pageSize;
            const std::size_t count = std::min<std::size_t>(Be32(file, base + 4), usable_ / 4 - 2);
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t page = Be32(file, base + 8 + 4 * i);
                if (valid(page))
                    mark(std::size_t(page - 1) * pageSize, pageSize, true);
            }
            trunk = Be32(file, base);
        }
    }

    // Marks the unused parts of the b-tree rooted at page root.
    void walkTree(std::uint32_t root)
    {
        std::vector<std::uint32_t> todo{root};
        while (!todo.empty()) {
            const std::uint32_t page = todo.back();
            todo.pop_back();
            if (!valid(page) || seen_[page - 1])
                continue;
            seen_[page - 1] = true;
            walkPage(page, todo);
        }
    }

    bool unused(std::size_t at) const { return unused_[at]; }

private:
    bool valid(std::uint32_t page) const { return page >= 1 && page <= pages_; }

    void mark(std::size_t from, std::size_t n, bool value)
    {
        std::fill_n(unused_.begin() + std::ptrdiff_t(from), n, value);
    }

    // A varint at `at` (within the page that ends at `end`): its value and length.
    std::pair<std::uint64_t, std::size_t> varint(std::size_t at, std::size_t end) const
    {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < 9 && at + i < end; ++i) {
            const unsigned char b = file_[at + i];
            if (i == 8)
                return {(v << 8) | b, 9};
            v = (v << 7) | (b & 0x7f);
            if (!(b & 0x80))
                return {v, i + 1};
        }
        return {v, 9};
    }

    void walkPage(std::uint32_t page, std::vector<std::uint32_t>& todo)
    {
        const std::size_t base = std::size_t(page - 1) * pageSize_;
        const std::size_t end = base + usable_;
        const std::size_t header = base + (page == 1 ? 100 : 0);
        const unsigned type = file_[header];
        const bool interior = type == 2 || type == 5;
        const bool table = type == 5 || type == 13;
        if (type != 2 && type != 5 && type != 10 && type != 13)
            return;
        const std::size_t cells = Be16(file_, header + 3);
        const std::size_t pointers = header + (interior ? 12 : 8);
        if (pointers + 2 * cells > end)
            return;
        mark(base, pageSize_, true);
        mark(base, pointers + 2 * cells - base, false);
        if (interior)
            todo.push_back(Be32(file_, header + 8));
        // Freeblocks: their link and size are read, the rest is not.
        std::size_t block = Be16(file_, header + 1);
        for (std::size_t n = 0; block && n < pageSize_ / 4 && base + block + 4 <= end; ++n) {
            mark(base + block, 4, false);
            block = Be16(file_, base + block);
        }
        const std::size_t maxLocal = table ? usable_ - 35 : (usable_ - 12) * 64 / 255 - 23;
        const std::size_t minLocal = (usable_ - 12) * 32 / 255 - 23;
        for (std::size_t i = 0; i < cells; ++i) {
            const std::size_t cell = base + Be16(file_, pointers + 2 * i);
            if (cell < pointers + 2 * cells || cell + 4 > end)
                continue;
            std::size_t at = cell;
            if (interior) {
                todo.push_back(Be32(file_, at));
                at += 4;
            }
            const auto [payload, n] = varint(at, end);
            at += n;
            if (table && interior) {
                mark(cell, std::min(at, end) - cell, false);
                continue;
            }
            if (table)
                at += varint(at, end).second;
            std::size_t local = payload;
            if (payload > maxLocal) {
                const std::size_t k = minLocal + (payload - minLocal) % (usable_ - 4);
                local = k <= maxLocal ? k : minLocal;
            }
            const bool overflow = payload > maxLocal;
            const std::size_t size =
                std::max<std::size_t>(at + local + (overflow ? 4 : 0) - cell, 4);
            mark(cell, std::min(cell + size, end) - cell, false);
            if (overflow && cell + size <= end)
                walkOverflow(Be32(file_, cell + size - 4), payload - local);
        }
    }

    // An overflow chain: only the last page has a tail that holds nothing.
    void walkOverflow(std::uint32_t page, std::size_t left)
    {
        while (left > 0 && valid(page) && !seen_[page - 1]) {
            seen_[page - 1] = true;
            const std::size_t base = std::size_t(page - 1) * pageSize_;
            const std::size_t here = std::min(left, usable_ - 4);
            mark(base + 4 + here, pageSize_ - 4 - here, true);
            left -= here;
            page = Be32(file_, base);
        }
    }

    const std::vector<unsigned char>& file_;
    std::size_t pageSize_;
    std::size_t usable_;
    std::size_t pages_;
    std::vector<bool> unused_;
    std::vector<bool> seen_;
};

} // namespace

std::string CompareVolumeFiles(const std::string& plainPath, const std::string& keyedPath,
                               const std::vector<std::uint32_t>& roots)
{
    const auto plain = FileBytes(plainPath);
    auto keyed = FileBytes(keyedPath);
    if (plain.size() != keyed.size())
        return "the enciphered file has " + std::to_string(keyed.size()) +
               " bytes, the plain one " + std::to_string(plain.size());
    if (plain.empty())
        return {};
    if (plain.size() < 100)
        return "the plain file is shorter than a header";
    const unsigned field = (unsigned(plain[16]) << 8) | plain[17];
    const std::size_t pageSize = field == 1 ? 65536 : field;
    if (pageSize < 512 || pageSize > ZKDB_CIPHER_MAX_PAGE || plain.size() % pageSize)
        return "the plain file's page size " + std::to_string(pageSize) + " does not fit it";
    std::vector<unsigned char> stream(pageSize);
    zkdbCipherKeystream(kVolumeKey.data(), kVolumeKey.size(), stream.data(), stream.size());
    if (std::equal(plain.begin(), plain.begin() + 16, keyed.begin()))
        return "the enciphered file's header is in the clear";
    for (std::size_t at = 0; at < keyed.size(); ++at)
        keyed[at] ^= stream[at % pageSize];
    // The change counter is counted on deciphered, so both files count the
    // same commits alike, and it is compared with the rest of page 1.
    UnusedBytes unused(plain, pageSize);
    unused.walkTree(1);
    for (const std::uint32_t root : roots)
        unused.walkTree(root);
    for (std::size_t at = 0; at < keyed.size(); ++at) {
        if (keyed[at] != plain[at] && !unused.unused(at))
            return "deciphered, the enciphered file differs from the plain one at byte " +
                   std::to_string(at) + " (page " + std::to_string(at / pageSize + 1) + ")";
    }
    return {};
}

namespace {

void RemoveFiles(const std::string& path)
{
    std::error_code ec;
    for (const char* suffix : {"", "-journal"})
        fs::remove(path + suffix, ec);
}

} // namespace

std::string ScriptText(const Script& script)
{
    std::string text;
    for (const std::string& sql : script.statements)
        text += RenderPrefix(sql, "zkdb_") + ";\n";
    return text;
}

std::string RunDifferential(const Script& script, const std::string& dir)
{
    std::array<Subject, 3> subjects = {{
        {&ReferenceEngine(), false, dir + "/reference.db"},
        {&VolumeEngine(), false, dir + "/plain.zkv4"},
        {&VolumeEngine(), true, dir + "/enciphered.zkv4"},
    }};
    struct Closer
    {
        std::array<Subject, 3>& all;
        ~Closer()
        {
            for (Subject& s : all)
                Close(s);
        }
    } closer{subjects};

    std::string problem;
    for (Subject& s : subjects) {
        RemoveFiles(s.path);
        if (!Open(s, problem))
            return problem;
    }

    auto differs = [&](const std::string& what, const std::array<std::string, 3>& seen) {
        if (seen[0] == seen[1] && seen[1] == seen[2])
            return std::string();
        // Shown from the line where the first difference lies.
        const std::string& other = seen[0] != seen[1] ? seen[1] : seen[2];
        const std::size_t first = std::size_t(
            std::mismatch(seen[0].begin(), seen[0].end(), other.begin(), other.end()).first -
            seen[0].begin());
        const std::size_t line = seen[0].rfind('\n', first == 0 ? 0 : first - 1);
        const std::size_t from = line == std::string::npos ? 0 : line + 1;
        std::string report = what + "\n";
        if (from > 0)
            report += "(from line " +
                      std::to_string(
                          std::count(seen[0].begin(), seen[0].begin() + long(from), '\n') + 1) +
                      ")\n";
        for (std::size_t i = 0; i < subjects.size(); ++i)
            report += "--- " + Label(subjects[i]) + ":\n" +
                      Clip(from < seen[i].size() ? seen[i].substr(from) : std::string());
        return report;
    };

    // The cipher is laid on each page from its start, so an enciphered
    // database cannot be copied to another page size: where the library
    // skips the change silently for every enciphered database (its VACUUM
    // drops the pending size when the database has a key), the volume engine
    // refuses that VACUUM, changing nothing. The contents still agree, but
    // the two volume files no longer compare.
    bool pageSizeKept = false;
    for (std::size_t n = 0; n < script.statements.size(); ++n) {
        const std::string& sql = script.statements[n];
        std::array<std::string, 3> seen;
        for (std::size_t i = 0; i < subjects.size(); ++i)
            seen[i] = Outcome(subjects[i], RenderPrefix(sql, subjects[i].api->prefix));
        if (HasPrefixMark(sql)) {
            for (std::string& outcome : seen)
                outcome = SortedRows(outcome);
        }
        // PRAGMA incremental_vacuum gives one row for each page that it
        // frees, so its rows agree only between databases of one page size:
        // the volume engine's pages go up to 32768 bytes, the library's to
        // 65536, and an enciphered database keeps its page size.
        if (sql.starts_with("PRAGMA incremental_vacuum")) {
            const std::string ownSize = Outcome(subjects[1], "PRAGMA page_size");
            for (const std::size_t i : {std::size_t(0), std::size_t(2)}) {
                if (Outcome(subjects[i], "PRAGMA page_size") != ownSize)
                    seen[i] = seen[1];
            }
        }
        if (sql.ends_with("VACUUM") &&
            Outcome(subjects[1], "PRAGMA page_size") != Outcome(subjects[2], "PRAGMA page_size")) {
            pageSizeKept = true;
            if (seen[2].find("cannot change the page size of an enciphered database") !=
                std::string::npos)
                seen[2] = seen[1];
        }
        const std::string report =
            differs("statement " + std::to_string(n + 1) + ": " + RenderPrefix(sql, "zkdb_"), seen);
        if (!report.empty())
            return report;
    }

    // Reopened, every database holds the same; the two volume files are one
    // file but for the cipher.
    std::array<std::string, 3> contents;
    std::vector<std::uint32_t> roots;
    for (std::size_t i = 0; i < subjects.size(); ++i) {
        Close(subjects[i]);
        if (!Open(subjects[i], problem))
            return problem;
        contents[i] = Contents(subjects[i]);
        if (i == 1)
            roots = RootPages(subjects[i]);
        Close(subjects[i]);
    }
    if (std::string report = differs("contents after reopening", contents); !report.empty())
        return report;
    if (!contents[0].starts_with("[integrity_check]\nt'ok'\n"))
        return "the databases do not pass their integrity check:\n" + Clip(contents[0]);
    return pageSizeKept ? std::string()
                        : CompareVolumeFiles(subjects[1].path, subjects[2].path, roots);
}

} // namespace enginediff
