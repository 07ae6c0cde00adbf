/*
 * Turns a byte string into a script of SQLite statements, the same bytes giving the same script.
 * The script opens with settings, some of which only count before the first table exists, and then
 * takes one statement at a time until the bytes are spent or the script is full. The productions
 * share one stream of choices and one model of the names made so far: they draw from the first,
 * and look up and record names in the second. Two flags tell the code that writes literals where a
 * value will be evaluated, and so how large it may be. Reserved names carry a mark instead of a
 * prefix, and a separate last step puts an engine's own prefix in.
 */
#include "SqlGenerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace enginediff {

namespace {

// Joins the pieces in the order written. The elements of a braced list are
// evaluated left to right, the operands of + in an order the compiler picks
// (gcc and clang differ), and most pieces take bytes from the input: so that
// one byte string gives one script, a piece that picks is never an operand of +.
std::string Cat(std::initializer_list<std::string_view> pieces)
{
    // The views may point into temporary strings made inside the braced list. Those live until the
    // end of the full expression that contains the call, so they are still valid here; a list
    // stored first and passed later would dangle.
    std::string out;
    for (const std::string_view piece : pieces)
        out += piece;
    return out;
}

// Each pick takes bytes from the input; once the input is spent every pick is
// 0, and choice 0 is always the simplest production, so generation ends.
class Choices
{
public:
    // Keeps the pointer and copies nothing, so the bytes must outlive this object.
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool spent() const { return pos_ >= size_; }

    // Returns 0 to n - 1. For n of 0 or 1 it takes no byte, so choosing among one table leaves the
    // rest of the input where it was. Up to 256 it takes one byte, above that two, low byte first.
    // Byte 250 with n = 24 gives 250 % 24 = 10.
    unsigned below(unsigned n)
    {
        if (n <= 1)
            return 0;
        unsigned v = next();
        if (n > 256)
            v |= next() << 8;
        return v % n;
    }

    // True about once in n, and false for good once the input is spent. Without the second test
    // every pick at the end would be 0 and so true, and each optional clause would be added. As
    // the test comes after the pick, the pick that takes the last byte also answers false, even
    // when that byte is 0.
    bool oneIn(unsigned n) { return below(n) == 0 && !spent(); }

    template <typename T, std::size_t N> const T& of(const std::array<T, N>& items)
    {
        return items[below(unsigned(N))];
    }

private:
    unsigned next() { return pos_ < size_ ? data_[pos_++] : 0u; }

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Columns are kept in declaration order, because INSERT supplies its values by position. There is
// at least one: createTable makes one to five, and alter only adds or renames.
struct Table
{
    std::string name;
    std::vector<std::string> columns;
};

// What the script has made so far, as far as the generator can tell; a
// statement that fails leaves it a little wrong, which only makes later
// statements fail the same way in every engine.
struct Model
{
    std::vector<Table> tables;
    std::vector<std::string> indexes;
    std::vector<std::string> views;
    std::vector<std::string> triggers;
    // Names are added here and not taken out again, not even after RELEASE, COMMIT or ROLLBACK.
    std::vector<std::string> savepoints;
    // One counter serves every kind of name, as in t0, i1, v2, and it never goes back. A new
    // object therefore cannot clash with an earlier one of the script, even one already dropped.
    int nextName = 0;
};

// Bounds the nesting of expressions. Callers choose where to start: an aggregate's argument starts
// one level short of the limit, and a window function's own argument starts at it, so that it is a
// bare column or literal.
constexpr int kMaxDepth = 3;
constexpr std::size_t kMaxStatements = 120;
constexpr std::size_t kMaxTables = 6;
constexpr std::size_t kMaxColumns = 8;

// Sizes around the page sizes, so that values need one or more overflow pages.
constexpr std::array<int, 8> kLargeSizes = {100, 490, 1000, 4000, 9000, 17000, 33000, 66000};
// Inside an expression a large value is built again for every row that the
// statement visits (in nested subqueries, for every combination of rows), and
// the engines' operation budget cannot tell an operation that copies a byte
// from one that builds 66000 characters one by one: there, values stay near
// a page, so that no script runs for more than seconds.
constexpr int kLargeInExpression = 200;

// Complete SQL literals, quotes included. The doubled quote is SQL's way to write one quote inside
// a string, while \t is resolved by C++, so that the last entry holds a real tab.
constexpr std::array<std::string_view, 12> kTexts = {"''",        "'a'",        "'abc'",   "'ABC '",
                                                     "'it''s'",   "'汉字名称'", "'a%b_c'", "'0012'",
                                                     "'  12.50'", "'x'",        "'Zz'",    "'\t'"};

constexpr std::array<std::string_view, 9> kReals = {"0.5",  "-0.0",    "1e308", "3.14159", "0.1",
                                                    "-2.5", "1.0e-20", "100.0", "7.75"};

constexpr std::array<std::string_view, 8> kBigIntegers = {"9223372036854775807",
                                                          "-9223372036854775808",
                                                          "2147483648",
                                                          "9007199254740993",
                                                          "-1",
                                                          "4294967296",
                                                          "255",
                                                          "-32768"};

// The empty type comes first, so a column made after the input is spent has no declared type.
constexpr std::array<std::string_view, 6> kTypes = {"",     "INTEGER", "TEXT",
                                                    "REAL", "BLOB",    "NUMERIC"};

// NOCASE stands twice to be picked in two cases of four.
constexpr std::array<std::string_view, 4> kCollations = {"BINARY", "NOCASE", "RTRIM", "NOCASE"};

constexpr std::array<std::string_view, 17> kBinary = {
    "+",  "-", "*",  "/",   "%",  "||", "=",      "<>", "<",
    "<=", ">", ">=", "AND", "OR", "IS", "IS NOT", "&"};

class Generator
{
public:
    Generator(const std::uint8_t* data, std::size_t size) : c_(data, size) {}

    Script run()
    {
        Script script;
        // Gives the powers of two from 512 to 65536; a pick of 3 gives 512 << 3 = 4096.
        script.pageSize = 512 << c_.below(8);
        auto& out = script.statements;
        // Page size, auto_vacuum and encoding shape the database file when it is first written, so
        // they have to come before the first CREATE TABLE. SQLite does not change the encoding of
        // an existing database, and a later page size waits for VACUUM.
        out.push_back("PRAGMA page_size=" + std::to_string(script.pageSize));
        if (c_.oneIn(3))
            out.push_back(std::string("PRAGMA auto_vacuum=") +
                          (c_.oneIn(2) ? "FULL" : "INCREMENTAL"));
        if (c_.oneIn(3))
            out.push_back("PRAGMA cache_size=" + std::to_string(10 + c_.below(40)));
        if (c_.oneIn(4))
            out.push_back(std::string("PRAGMA journal_mode=") +
                          std::string(c_.of(
                              std::array<std::string_view, 3>{"TRUNCATE", "PERSIST", "MEMORY"})));
        if (c_.oneIn(6))
            out.push_back(std::string("PRAGMA encoding='") +
                          (c_.oneIn(2) ? "UTF-16le" : "UTF-16be") + "'");
        // With no input at all the loop does not run, and the script is the single line that sets
        // a page size of 512. If the bytes run out inside a statement, that statement is still
        // finished, from zero picks.
        while (!c_.spent() && out.size() < kMaxStatements)
            out.push_back(statement());
        return script;
    }

private:
    std::string name(const char* stem) { return stem + std::to_string(model_.nextName++); }

    // Returns null while no table is known. The pointer goes into the model's vector, so it must
    // not be used after createTable or drop, which may move or erase the elements.
    Table* table()
    {
        if (model_.tables.empty())
            return nullptr;
        return &model_.tables[c_.below(unsigned(model_.tables.size()))];
    }

    std::string column(const Table& t) { return t.columns[c_.below(unsigned(t.columns.size()))]; }

    // Mostly small numbers from -4 to 19, so that values from different rows often meet in joins,
    // comparisons and unique keys. The cast comes before the subtraction because below returns
    // unsigned, where 0 - 4 would wrap. Byte 27 gives 27 % 24 = 3 and so -1; spent input gives -4.
    std::string integer()
    {
        if (c_.oneIn(5))
            return std::string(c_.of(kBigIntegers));
        return std::to_string(int(c_.below(24)) - 4);
    }

    std::string literal()
    {
        switch (c_.below(8)) {
        case 0:
        case 1:
            return integer();
        case 2:
            return std::string(c_.of(kReals));
        case 3:
        case 4:
            return std::string(c_.of(kTexts));
        case 5:
            return "X'" +
                   std::string(
                       c_.of(std::array<std::string_view, 4>{"", "00", "FF00AB", "DEADBEEF0102"})) +
                   "'";
        case 6:
            return "NULL";
        default:
            // When one SELECT fills up to 250 rows, a large value would be stored in each of them,
            // so a small integer takes its place.
            return many_ ? integer() : large();
        }
    }

    std::string large()
    {
        const int base = c_.of(kLargeSizes);
        // Adding 0 to 6 varies the length around each base size, so that the end of a value falls
        // at different places in a page.
        const int size = base + int(c_.below(7));
        // Inside an expression, 100 to 106 pass unchanged and every larger size becomes 200. Both
        // picks are made before the cap, so it does not change how many bytes are used.
        const std::string n =
            std::to_string(inExpression_ ? std::min(size, kLargeInExpression) : size);
        switch (c_.below(4)) {
        case 0:
            return "zeroblob(" + n + ")";
        case 1:
            return "printf('%.*c', " + n + ", 'x')";
        case 2:
            // hex writes two characters for each byte, so the text is 2n long and is cut back to
            // n.
            return "substr(hex(zeroblob(" + n + ")), 1, " + n + ")";
        default:
            // Replaces the x's in pairs, so the length stays n and an odd n leaves one x at the
            // end: 5 gives ababx.
            return "replace(printf('%.*c', " + n + ", 'x'), 'xx', 'ab')";
        }
    }

    // Marks everything built below it as part of an expression, then puts the old value back.
    // Restoring instead of clearing matters because calls nest: after an inner operand ends, the
    // rest of the outer expression must still be held to small values, and only the outermost call
    // may lift the limit.
    std::string expr(const std::vector<std::string>& cols, int depth)
    {
        const bool outer = inExpression_;
        inExpression_ = true;
        std::string out = exprPick(cols, depth);
        inExpression_ = outer;
        return out;
    }

    std::string exprPick(const std::vector<std::string>& cols, int depth)
    {
        // The leaf level, which ends the recursion, since each operand is built at depth + 1.
        // Without columns the test stops before oneIn, and no byte is taken for it.
        if (depth >= kMaxDepth)
            return cols.empty() || c_.oneIn(3) ? literal() : cols[c_.below(unsigned(cols.size()))];
        switch (c_.below(16)) {
        case 0:
            return literal();
        case 1:
        case 2:
        case 3:
            return cols.empty() ? literal() : cols[c_.below(unsigned(cols.size()))];
        case 4:
        case 5:
            // The spaces around the operator are needed: subtracting the literal -4 must read `-
            // -4`, because `--` starts an SQL comment and would swallow the rest of the line.
            return Cat(
                {"(", expr(cols, depth + 1), " ", c_.of(kBinary), " ", expr(cols, depth + 1), ")"});
        case 6:
            return function(cols, depth);
        case 7:
            return Cat({"CASE WHEN ", expr(cols, depth + 1), " THEN ", expr(cols, depth + 1),
                        " ELSE ", expr(cols, depth + 1), " END"});
        case 8:
            return Cat({"CAST(", expr(cols, depth + 1), " AS ",
                        c_.of(std::array<std::string_view, 5>{"INTEGER", "TEXT", "REAL", "BLOB",
                                                              "NUMERIC"}),
                        ")"});
        case 9:
            return Cat({"(", expr(cols, depth + 1), " BETWEEN ", expr(cols, depth + 1), " AND ",
                        expr(cols, depth + 1), ")"});
        case 10:
            return Cat({"(", expr(cols, depth + 1), " IN (", expr(cols, depth + 1), ", ", literal(),
                        "))"});
        case 11:
            return Cat(
                {"(", expr(cols, depth + 1), c_.oneIn(2) ? " LIKE " : " GLOB ",
                 c_.of(std::array<std::string_view, 5>{"'a%'", "'%B%'", "'_'", "'*x*'", "'汉%'"}),
                 ")"});
        case 12:
            return Cat({"(", expr(cols, depth + 1),
                        c_.oneIn(2)   ? " IS NULL)"
                        : c_.oneIn(2) ? " NOTNULL)"
                                      : " COLLATE NOCASE)"});
        case 13:
            // The parenthesis keeps a minus sign apart from a negative operand: -(-4), not --4,
            // which would be a comment.
            return Cat({c_.oneIn(2) ? "-" : "NOT ", "(", expr(cols, depth + 1), ")"});
        case 14:
            // The condition draws on the columns of the table picked here, not on cols, since
            // those are the names the inner FROM brings in. Without a table, as in a CHECK of the
            // very first one, it falls back to a literal.
            if (const Table* t = table())
                return Cat({"(SELECT ", c_.oneIn(2) ? "max" : "count", "(", column(*t), ") FROM ",
                            t->name, " WHERE ", expr(t->columns, depth + 1), ")"});
            return literal();
        default:
            if (const Table* t = table())
                return Cat({c_.oneIn(2) ? "" : "NOT ", "EXISTS (SELECT 1 FROM ", t->name, " WHERE ",
                            expr(t->columns, depth + 1), ")"});
            return literal();
        }
    }

    std::string function(const std::vector<std::string>& cols, int depth)
    {
        // Built before the function is chosen, so its bytes come first in the input. Being a
        // finished string by then, it can be joined with + in the cases below, where at most one
        // other operand still takes bytes.
        const std::string a = expr(cols, depth + 1);
        switch (c_.below(16)) {
        case 0:
            return "abs(" + a + ")";
        case 1:
            return "length(" + a + ")";
        case 2:
            return Cat({"substr(", a, ", ", integer(), ", ", integer(), ")"});
        case 3:
            return std::string(c_.oneIn(2) ? "upper(" : "lower(") + a + ")";
        case 4:
            return "coalesce(" + a + ", " + expr(cols, depth + 1) + ")";
        case 5:
            return "nullif(" + a + ", " + expr(cols, depth + 1) + ")";
        case 6:
            return "typeof(" + a + ")";
        case 7:
            return "hex(" + a + ")";
        case 8:
            return "quote(" + a + ")";
        case 9:
            return "round(" + a + ", " + std::to_string(c_.below(4)) + ")";
        case 10:
            return "instr(" + a + ", " + expr(cols, depth + 1) + ")";
        case 11:
            return "replace(" + a + ", 'a', " + expr(cols, depth + 1) + ")";
        case 12:
            return "trim(" + a + ")";
        case 13:
            return Cat({"printf('%s-%d-%.3f', ", a, ", ", expr(cols, depth + 1), ", ",
                        expr(cols, depth + 1), ")"});
        case 14:
            return "max(" + a + ", " + expr(cols, depth + 1) + ")";
        default:
            return "unicode(" + a + ")";
        }
    }

    std::string aggregate(const std::vector<std::string>& cols)
    {
        // Built even when count(*) is then chosen and drops it; the bytes it took are gone either
        // way.
        const std::string a = expr(cols, kMaxDepth - 1);
        switch (c_.below(8)) {
        case 0:
            return "count(*)";
        case 1:
            return "count(" + std::string(c_.oneIn(2) ? "DISTINCT " : "") + a + ")";
        case 2:
            return "sum(" + a + ")";
        case 3:
            return "total(" + a + ")";
        case 4:
            return "min(" + a + ")";
        case 5:
            return "max(" + a + ")";
        case 6:
            return "avg(" + a + ")";
        default:
            return "group_concat(" + a + ", '|')";
        }
    }

    std::string window(const std::vector<std::string>& cols)
    {
        std::string fn;
        switch (c_.below(10)) {
        case 0:
            fn = "row_number()";
            break;
        case 1:
            fn = "rank()";
            break;
        case 2:
            fn = "dense_rank()";
            break;
        case 3:
            fn = Cat({"lag(", expr(cols, kMaxDepth), ", ", std::to_string(1 + c_.below(3)), ")"});
            break;
        case 4:
            fn = "lead(" + expr(cols, kMaxDepth) + ")";
            break;
        case 5:
            fn = "first_value(" + expr(cols, kMaxDepth) + ")";
            break;
        case 6:
            fn = "ntile(" + std::to_string(1 + c_.below(4)) + ")";
            break;
        case 7:
            fn = "percent_rank()";
            break;
        case 8:
            fn = "cume_dist()";
            break;
        default:
            fn = aggregate(cols);
            break;
        }
        std::string over = " OVER (";
        if (!cols.empty() && c_.oneIn(2))
            over += "PARTITION BY " + cols[c_.below(unsigned(cols.size()))] + " ";
        // An ordering is given whenever there are columns, because a GROUPS frame is an error
        // without one.
        if (!cols.empty())
            over += Cat(
                {"ORDER BY ", cols[c_.below(unsigned(cols.size()))], c_.oneIn(2) ? " DESC" : ""});
        if (c_.oneIn(3))
            over += std::string(c_.of(std::array<std::string_view, 4>{
                " ROWS BETWEEN 1 PRECEDING AND CURRENT ROW",
                " ROWS BETWEEN UNBOUNDED PRECEDING AND 1 FOLLOWING",
                " RANGE BETWEEN CURRENT ROW AND UNBOUNDED FOLLOWING",
                " GROUPS BETWEEN 1 PRECEDING AND 1 FOLLOWING EXCLUDE TIES"}));
        return fn + over + ")";
    }

    // A query of exactly `width` result columns (0: any).
    std::string query(int depth, int width = 0)
    {
        const Table* t = table();
        if (!t)
            return Cat({"SELECT ", literal(), width == 2 ? ", " + literal() : ""});
        // One to three result columns when the caller leaves the width open.
        const int n = width ? width : 1 + int(c_.below(3));
        std::vector<std::string> cols;
        std::string from = t->name;
        for (const auto& col : t->columns)
            cols.push_back(col);
        // A query nested two deep is always a plain one, which stops the recursion through CTEs,
        // subqueries and compounds. Shapes 0 and 7 have no branch of their own and give a plain
        // SELECT as well.
        const unsigned shape = depth > 1 ? 0 : c_.below(8);
        if (shape == 1 && model_.tables.size() > 0) {
            // A join: qualified names of both sides.
            const Table* u = table();
            // Tables name their columns alike, c0, c1 and so on, and u may even be the same table
            // as t. Bare names would be ambiguous, so both sides get an alias and every column its
            // qualifier.
            cols.clear();
            for (const auto& col : t->columns)
                cols.push_back("a." + col);
            for (const auto& col : u->columns)
                cols.push_back("b." + col);
            from = Cat(
                {t->name, " a ",
                 c_.of(std::array<std::string_view, 4>{"JOIN", "LEFT JOIN", "CROSS JOIN", "JOIN"}),
                 " ", u->name, " b ON ", expr(cols, 1)});
        } else if (shape == 2) {
            // A common table expression, now and then recursive.
            if (c_.oneIn(2)) {
                // r counts i from 1 up to a limit of 1 to 60, and s gathers the counter on the
                // way: starting from 'a' with limit 3, the rows are (1, 'a'), (2, 'a1') and (3,
                // 'a12'). The starting literal stands outside any expression, so it may have its
                // full size.
                return Cat({"WITH RECURSIVE r(i, s) AS (SELECT 1, ", literal(),
                            " UNION ALL SELECT i + 1, s || i FROM r WHERE i < ",
                            std::to_string(1 + c_.below(60)), ") SELECT ", n == 2 ? "i, " : "",
                            "max(s) OVER (ORDER BY i)", n == 3 ? ", i * i" : "", " FROM r"});
            }
            // The CTE declares x and y, so the inner query must return two columns. The outer list
            // is y for n = 1, x and y for 2, and x, y and x = y for 3.
            const std::string inner = query(depth + 1, 2);
            return "WITH c(x, y) AS (" + inner + ") SELECT " + std::string(n >= 2 ? "x, " : "") +
                   "y" + (n == 3 ? ", x = y" : "") + " FROM c" + (c_.oneIn(2) ? " ORDER BY 1" : "");
        } else if (shape == 3) {
            // A subquery in FROM.
            return "SELECT " + std::string(n >= 2 ? "1, " : "") + "count(*)" +
                   (n == 3 ? ", 2" : "") + " FROM (" + query(depth + 1, 2) + ")";
        }
        std::string sql = "SELECT ";
        if (c_.oneIn(6))
            sql += "DISTINCT ";
        const bool grouped = shape == 4;
        const bool windowed = shape == 5;
        std::string group;
        for (int i = 0; i < n; ++i) {
            if (i)
                sql += ", ";
            // The first column is the grouping column itself and the others are aggregates, so
            // each output column has one defined value for a group.
            if (grouped && i == 0) {
                group = cols[c_.below(unsigned(cols.size()))];
                sql += group;
            } else if (grouped) {
                // Window functions start at the second column, below, so a windowed query of width
                // 1 contains none.
                sql += aggregate(cols);
            } else if (windowed && i > 0) {
                sql += window(cols);
            } else {
                // The query's depth is also the starting depth of its expressions: the deeper the
                // query, the shallower they are.
                sql += expr(cols, depth);
            }
        }
        sql += " FROM " + from;
        if (c_.oneIn(2))
            sql += " WHERE " + expr(cols, depth);
        if (grouped) {
            sql += " GROUP BY " + group;
            if (c_.oneIn(2))
                sql += Cat({" HAVING ", aggregate(cols), " > ", integer()});
        }
        if (shape == 6 && depth < 2) {
            // The right side is asked for the same n, because SQLite refuses a compound whose
            // sides differ in their number of columns.
            sql += Cat({" ",
                        c_.of(std::array<std::string_view, 4>{"UNION", "UNION ALL", "INTERSECT",
                                                              "EXCEPT"}),
                        " ", query(depth + 1, n)});
            if (c_.oneIn(2))
                sql += " ORDER BY 1";
        } else if (c_.oneIn(2)) {
            // Orders by position, 1 to n, which works whatever expression the column holds.
            sql += " ORDER BY " + std::to_string(1 + c_.below(unsigned(n)));
            if (c_.oneIn(2))
                sql += " DESC";
        }
        if (c_.oneIn(4))
            sql += Cat({" LIMIT ", std::to_string(c_.below(10)),
                        c_.oneIn(2) ? " OFFSET " + std::to_string(c_.below(5)) : ""});
        return sql;
    }

    std::string createTable()
    {
        Table t{name("t"), {}};
        const bool withoutRowid = c_.oneIn(5);
        const int n = 1 + int(c_.below(5));
        std::string sql = "CREATE TABLE " + t.name + "(";
        bool primary = false;
        for (int i = 0; i < n; ++i) {
            const std::string col = "c" + std::to_string(i);
            t.columns.push_back(col);
            sql += (i ? ", " : "") + col;
            const std::string type(c_.of(kTypes));
            if (!type.empty())
                sql += " " + type;
            // Only a column declared exactly INTEGER PRIMARY KEY in a rowid table stands for the
            // rowid, and AUTOINCREMENT is allowed nowhere else. The continue skips the other
            // constraints, and primary stops the table clause below from adding a second key.
            if (i == 0 && !withoutRowid && type == "INTEGER" && c_.oneIn(2)) {
                sql += " PRIMARY KEY";
                if (c_.oneIn(2))
                    sql += " AUTOINCREMENT";
                primary = true;
                continue;
            }
            switch (c_.below(8)) {
            case 1:
                sql += " UNIQUE";
                break;
            case 2:
                sql += " NOT NULL DEFAULT " + literal();
                break;
            case 3:
                sql += " DEFAULT " + literal();
                break;
            case 4:
                sql += " COLLATE " + std::string(c_.of(kCollations));
                break;
            case 5:
                // The IS NULL part lets a NULL in whatever truth value the expression has, so the
                // check does not shut out every row. Only this column is offered to the
                // expression.
                sql += " CHECK(" + expr({col}, 2) + " OR " + col + " IS NULL)";
                break;
            default:
                break;
            }
        }
        // A WITHOUT ROWID table must have a primary key, so there the clause is not left to
        // chance. The test n > 1 guards columns[1].
        if (withoutRowid || (!primary && c_.oneIn(3)))
            sql += ", PRIMARY KEY(" + t.columns[0] +
                   (n > 1 && c_.oneIn(2) ? ", " + t.columns[1] : "") + ")";
        if (c_.oneIn(3))
            sql += ", UNIQUE(" + t.columns.back() + ")";
        sql += withoutRowid ? ") WITHOUT ROWID" : ")";
        // Beyond six tables the statement is still issued, but the table is not recorded, so later
        // statements do not pick it. It is recorded only after its own constraints are built,
        // which therefore cannot select from it.
        if (model_.tables.size() < kMaxTables)
            model_.tables.push_back(t);
        return sql;
    }

    // One parenthesised row of n values. A VALUES row has no columns to refer to, hence the empty
    // list; a plain literal here is outside any expression and may span many pages.
    std::string values(std::size_t n)
    {
        std::string row = "(";
        for (std::size_t i = 0; i < n; ++i)
            row += (i ? ", " : "") + (c_.oneIn(4) ? expr({}, 1) : literal());
        return row + ")";
    }

    std::string insert(const Table& t)
    {
        std::string verb = "INSERT";
        if (c_.oneIn(4))
            verb = c_.oneIn(2) ? "INSERT OR REPLACE" : "INSERT OR IGNORE";
        std::string sql = verb + " INTO " + t.name;
        if (c_.oneIn(3)) {
            // Many rows at once, from a counter; small values only, so that a
            // table stays a few megabytes at most.
            const std::string rows = std::to_string(1 + c_.below(250));
            // Must be reset before returning, or literals in later statements would lose their
            // large values. It also holds inside the expressions built in the loop.
            many_ = true;
            std::string select = "SELECT ";
            // The counter i is the only column in scope. When the first column is not an
            // expression it takes i itself, so that it gets distinct values where a primary key
            // usually lies. With rows = 3, r yields 1, 2 and 3.
            for (std::size_t i = 0; i < t.columns.size(); ++i)
                select += (i ? ", " : "") + (c_.oneIn(2) ? expr({"i"}, 1)
                                             : i == 0    ? "i"
                                                         : literal());
            many_ = false;
            return sql + " " +
                   "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < " +
                   rows + ") " + select + " FROM r";
        }
        sql += " VALUES" + values(t.columns.size());
        const unsigned more = c_.below(4);
        for (unsigned i = 0; i < more; ++i)
            sql += ", " + values(t.columns.size());
        // Offered only after VALUES, since the many-row form has already returned.
        if (c_.oneIn(4))
            sql += " ON CONFLICT DO " +
                   (c_.oneIn(2) ? std::string("NOTHING")
                                : Cat({"UPDATE SET ", column(t), " = ", expr(t.columns, 2)}));
        return sql;
    }

    // Changes t in the model along with the SQL, so that later statements use the new names. The
    // old name is copied into the statement before it is overwritten.
    std::string alter(Table& t)
    {
        switch (c_.below(3)) {
        case 0: {
            const std::string to = name("r");
            const std::string sql = "ALTER TABLE " + t.name + " RENAME TO " + to;
            t.name = to;
            return sql;
        }
        case 1: {
            const std::string col = "c" + std::to_string(t.columns.size());
            // At eight columns the statement is still made, but the column is not recorded, which
            // bounds the width of the rows and column lists built later.
            if (t.columns.size() < kMaxColumns)
                t.columns.push_back(col);
            return Cat({"ALTER TABLE ", t.name, " ADD COLUMN ", col, " ", c_.of(kTypes),
                        c_.oneIn(2) ? " DEFAULT " + literal() : std::string()});
        }
        default: {
            const std::size_t i = c_.below(unsigned(t.columns.size()));
            const std::string from = t.columns[i];
            const std::string to = "n" + std::to_string(model_.nextName++);
            t.columns[i] = to;
            return "ALTER TABLE " + t.name + " RENAME COLUMN " + from + " TO " + to;
        }
        }
    }

    std::string transaction()
    {
        switch (c_.below(6)) {
        case 0:
            return "BEGIN";
        case 1:
            return "COMMIT";
        case 2:
            return "ROLLBACK";
        case 3: {
            // Recorded before it is known whether the statement succeeds. A later pick may name a
            // savepoint that has already ended, and the resulting error is then compared like any
            // other result.
            model_.savepoints.push_back(name("s"));
            return "SAVEPOINT " + model_.savepoints.back();
        }
        case 4:
            if (!model_.savepoints.empty())
                return "ROLLBACK TO " +
                       model_.savepoints[c_.below(unsigned(model_.savepoints.size()))];
            return "ROLLBACK";
        default:
            if (!model_.savepoints.empty())
                return "RELEASE " + model_.savepoints[c_.below(unsigned(model_.savepoints.size()))];
            return "COMMIT";
        }
    }

    // If no object of the chosen kind is left, the switch breaks and a table is dropped instead.
    // Indexes and triggers of that table stay in the model, so a later DROP may name one that went
    // with it.
    std::string drop()
    {
        switch (c_.below(4)) {
        case 0:
            if (!model_.indexes.empty())
                return "DROP INDEX " + take(model_.indexes);
            break;
        case 1:
            if (!model_.views.empty())
                return "DROP VIEW " + take(model_.views);
            break;
        case 2:
            if (!model_.triggers.empty())
                return "DROP TRIGGER " + take(model_.triggers);
            break;
        default:
            break;
        }
        if (model_.tables.empty())
            return "DROP TABLE IF EXISTS t0";
        const std::size_t i = c_.below(unsigned(model_.tables.size()));
        const std::string sql = "DROP TABLE " + model_.tables[i].name;
        // Ends the life of pointers from table() to this element and to those after it; the caller
        // returns without using its own again.
        model_.tables.erase(model_.tables.begin() + std::ptrdiff_t(i));
        return sql;
    }

    // Takes the name out of the list, so it is not dropped twice. The list must not be empty.
    std::string take(std::vector<std::string>& names)
    {
        const std::size_t i = c_.below(unsigned(names.size()));
        std::string n = names[i];
        names.erase(names.begin() + std::ptrdiff_t(i));
        return n;
    }

    // Statements about the engine's own names, which every engine must treat
    // alike once its prefix is put in.
    std::string reserved()
    {
        // A single mark character stands for the prefix until RenderPrefix replaces it. The
        // upper-case one checks that reserved names are recognised whatever their case.
        const std::string p(1, c_.oneIn(3) ? kUpperPrefixMark : kPrefixMark);
        switch (c_.below(9)) {
        case 0:
            return "SELECT type, name, tbl_name, sql FROM " + p + "master ORDER BY name";
        case 1:
            // SQLite creates this table on ANALYZE, and the sequence table with the first
            // AUTOINCREMENT table. Before that the query fails, and the error is what gets
            // compared.
            return "SELECT * FROM " + p + "stat1 ORDER BY tbl, idx";
        case 2:
            return "SELECT * FROM " + p + "sequence ORDER BY name";
        case 3:
            // From here to the ALTER, the statements try to create, drop, index, attach to or
            // rename reserved tables. SQLite refuses these, so they exercise the protection and
            // its messages, not a change of the schema.
            return "CREATE TABLE " + p + "x(a)";
        case 4:
            return "DROP TABLE " + p + "master";
        case 5:
            return "CREATE INDEX i ON " + p + "master(name)";
        case 6:
            return "CREATE TRIGGER tr AFTER INSERT ON " + p + "sequence BEGIN SELECT 1; END";
        case 7:
            return "ALTER TABLE " + p + "sequence RENAME TO q";
        default:
            return "SELECT name FROM " + p + "temp_master";
        }
    }

    // Picks a table before the kind of statement, even for kinds that do not use it. With no table
    // left it must create one, so the cases below can rely on t.
    std::string statement()
    {
        Table* t = table();
        if (!t)
            return createTable();
        switch (c_.below(24)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return query(0);
        case 4:
        case 5:
        case 6:
            return insert(*t);
        case 7:
            return Cat({"UPDATE ", c_.oneIn(4) ? "OR REPLACE " : "", t->name, " SET ", column(*t),
                        " = ", expr(t->columns, 1),
                        c_.oneIn(3) ? "" : " WHERE " + expr(t->columns, 1)});
        case 8:
            return "DELETE FROM " + t->name + (c_.oneIn(4) ? "" : " WHERE " + expr(t->columns, 1));
        case 9:
            return createTable();
        case 10: {
            const std::string n = name("i");
            model_.indexes.push_back(n);
            std::string sql = Cat({"CREATE ", c_.oneIn(3) ? "UNIQUE " : "", "INDEX ", n, " ON ",
                                   t->name, "(", column(*t)});
            if (c_.oneIn(3))
                sql += " COLLATE NOCASE";
            if (c_.oneIn(3))
                sql += " DESC";
            if (c_.oneIn(3))
                sql += ", " + expr(t->columns, 2);
            sql += ")";
            if (c_.oneIn(4))
                sql += " WHERE " + expr(t->columns, 2);
            return sql;
        }
        case 11: {
            const std::string n = name("v");
            model_.views.push_back(n);
            // Starts one level down, so a view's query can nest only once more.
            return "CREATE VIEW " + n + " AS " + query(1);
        }
        case 12: {
            const std::string n = name("g");
            model_.triggers.push_back(n);
            // The body may work on another table than the one that fires the trigger, or on the
            // same one.
            const Table* u = table();
            return Cat({"CREATE TRIGGER ", n, c_.oneIn(2) ? " AFTER " : " BEFORE ",
                        c_.oneIn(2) ? "INSERT" : "DELETE", " ON ", t->name, " BEGIN ",
                        c_.oneIn(2) ? "DELETE FROM " + u->name + " WHERE " + expr(u->columns, 2)
                                    : Cat({"UPDATE ", u->name, " SET ", column(*u), " = ",
                                           expr(u->columns, 2)}),
                        "; END"});
        }
        case 13:
            return alter(*t);
        case 14:
            return c_.oneIn(2) ? "ANALYZE" : "ANALYZE " + t->name;
        case 15:
            return "VACUUM";
        // Two statements in one entry: it counts once towards the limit, and whoever runs the
        // script must run the whole string. SQLite refuses VACUUM inside an open transaction, so
        // it can fail after a BEGIN.
        case 16:
            // A new page size takes effect through VACUUM.
            return "PRAGMA page_size=" + std::to_string(512 << c_.below(8)) + "; VACUUM";
        case 17:
        case 18:
            return transaction();
        case 19:
            return drop();
        case 20:
            return reserved();
        case 21:
            return std::string(c_.of(std::array<std::string_view, 6>{
                "PRAGMA integrity_check", "PRAGMA incremental_vacuum(3)", "REINDEX",
                "PRAGMA user_version=7", "PRAGMA quick_check", "PRAGMA foreign_key_check"}));
        case 22:
            return "PRAGMA table_info(" + t->name + ")";
        default:
            return "SELECT * FROM " + t->name;
        }
    }

    Choices c_;
    Model model_;
    // Generating the values of many rows at once.
    bool many_ = false;
    // Generating an expression, which may be evaluated for every row visited.
    bool inExpression_ = false;
};

} // namespace

// The bytes need to stay valid only during the call, as the script owns its strings. A null
// pointer is accepted with size 0, because the size is checked before each read.
Script GenerateScript(const std::uint8_t* data, std::size_t size)
{
    return Generator(data, size).run();
}

std::string RenderPrefix(const std::string& sql, const std::string& prefix)
{
    std::string upper = prefix;
    // Goes through unsigned char because toupper is undefined for a negative char other than EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char ch) { return char(std::toupper(ch)); });
    std::string out;
    out.reserve(sql.size() + 16);
    for (const char ch : sql) {
        // With the prefix sqlite_, the mark followed by stat1 becomes sqlite_stat1, or
        // SQLITE_stat1 for the upper-case mark. Every occurrence is replaced, inside string
        // literals too, so the generator must not use the mark characters for anything else.
        if (ch == kPrefixMark)
            out += prefix;
        else if (ch == kUpperPrefixMark)
            out += upper;
        else
            out += ch;
    }
    return out;
}

} // namespace enginediff
