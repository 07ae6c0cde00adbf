// The sheet document model: plain value types, headless (Qt Core only).
//
// A Document is what one stored table is: a style table and one or more
// sheets. The binary form (BinaryReader/BinaryWriter), the JSON form
// (JsonForm) and the CSV import (CsvImport) all produce or consume this
// model; docs/sheet-format.md describes the forms and every field.
//
// Conventions:
// - sheets, columns and rows count from 0;
// - colours are 0xAARRGGBB; a fill colour of 0 means "no fill";
// - sizes (column widths, row heights) are pixels at 100% zoom (96 dpi),
//   font sizes are points, page margins are millimetres;
// - text is QString (stored as UTF-8 in both forms).
//
// API stability: fields and functions are only ever added, never renamed.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace zksheet {

// ---------------------------------------------------------------- limits
// Fixed limits; a document beyond any of them is refused by every reader.
inline constexpr int kMaxSheets = 256;
inline constexpr int kMaxCols = 16384;
inline constexpr int kMaxRows = 1048576;
inline constexpr int kMaxTextBytes = 32 * 1024;  // UTF-8 bytes of one cell text
inline constexpr int kMaxNameBytes = 1024;       // UTF-8 bytes of a sheet name
inline constexpr int kMaxFontFamilyBytes = 256;  // UTF-8 bytes of a font family
inline constexpr int kMaxStyles = 65536;         // entries in the style table
inline constexpr double kMinFontSize = 1.0;      // points
inline constexpr double kMaxFontSize = 409.0;    // points
inline constexpr double kMaxColWidth = 10000.0;  // pixels (0 = hidden column)
inline constexpr double kMaxRowHeight = 10000.0; // pixels (0 = hidden row)
inline constexpr double kMaxMargin = 500.0;      // millimetres
inline constexpr int kMinScale = 10;             // percent
inline constexpr int kMaxScale = 400;            // percent

// Input type of a cell (0–255; 0 ordinary). 5 is the fixed form text that
// overlay printing ("套打") leaves off the paper.
inline constexpr uint8_t kInputOverlayText = 5;

// Document pixels per inch: the unit of column widths and row heights.
inline constexpr double kDocumentDpi = 96.0;
// Room the painter leaves between a cell's edges and its text, document
// pixels: across, the 5 pixels that spreadsheets add to a column's text.
inline constexpr double kCellPadX = 2.5, kCellPadY = 1.0;

// ---------------------------------------------------------------- styles
enum class BorderStyle : uint8_t
{
    None = 0,
    Thin = 1,
    Medium = 2,
    Thick = 3,
    Dashed = 4,
    Dotted = 5,
    Double = 6
};
inline constexpr uint8_t kMaxBorderStyle = 6;

struct Border
{
    uint8_t style = 0; // BorderStyle as integer: 0 none, 1 thin, 2 medium, 3 thick, 4 dashed, 5
                       // dotted, 6 double
    uint32_t color = 0xFF000000u; // 0xAARRGGBB
    bool operator==(const Border&) const = default;
};

enum class HAlign : uint8_t
{
    General = 0,
    Left = 1,
    Center = 2,
    Right = 3
}; // General: numbers right, text left
enum class VAlign : uint8_t
{
    Top = 0,
    Center = 1,
    Bottom = 2
};

struct Style
{
    QString fontFamily;     // empty: the control's default font (a CJK-capable sans)
    double fontSize = 11.0; // points, kMinFontSize..kMaxFontSize
    bool bold = false;
    bool italic = false;
    bool underline = false;
    uint32_t textColor = 0xFF000000u; // 0xAARRGGBB
    uint32_t fillColor = 0;           // 0xAARRGGBB, 0 = no fill
    HAlign h = HAlign::General;
    VAlign v = VAlign::Center;
    bool wrap = false;
    Border left, top, right, bottom; // default: style 0 (none)
    bool operator==(const Style&) const = default;
};

// ---------------------------------------------------------------- cells
struct Cell
{
    int col = 0;                  // 0..Sheet::cols-1
    int row = 0;                  // 0..Sheet::rows-1
    QString text;                 // as shown; may be empty
    std::optional<double> number; // finite; the numeric value when the text is a number
                                  // (a cell with a number but empty text shows the number)
    uint32_t style = 0;           // index into Document::styles (0 = default)
    uint8_t input = 0;            // input type 0..255 (kInputOverlayText = 5)
    bool printHide = false;       // true: text and fill left off the printout
    bool operator==(const Cell&) const = default;
};

// A merged range: anchor (col,row) spans cols × rows cells (cols*rows >= 2).
// Merges of one sheet never overlap. Cells under a merge other than the
// anchor may exist in the document but are not shown.
struct Merge
{
    int col = 0, row = 0, cols = 1, rows = 1;
    bool contains(int c, int r) const
    {
        return c >= col && c < col + cols && r >= row && r < row + rows;
    }
    bool operator==(const Merge&) const = default;
};

// ---------------------------------------------------------------- page set-up
// Paper sizes (portrait width × height in mm).
enum class Paper : uint8_t
{
    A4 = 0,        // 210 × 297
    A3 = 1,        // 297 × 420
    A5 = 2,        // 148 × 210
    B5 = 3,        // ISO B5 176 × 250
    B4 = 4,        // ISO B4 250 × 353
    JisB5 = 5,     // JIS B5 182 × 257
    JisB4 = 6,     // JIS B4 257 × 364
    Letter = 7,    // 215.9 × 279.4
    Legal = 8,     // 215.9 × 355.6
    Executive = 9, // 184.15 × 266.7
    Tabloid = 10,  // 279.4 × 431.8
    K16 = 11,      // 16开 184 × 260
    K8 = 12,       // 8开 260 × 368
};
inline constexpr uint8_t kMaxPaper = 12;

// Portrait size in millimetres of a paper (width, height).
std::pair<double, double> paperSizeMm(Paper p);
// "A4", "A3", ... as used in the JSON form; nullptr for an unknown value.
const char* paperName(Paper p);
std::optional<Paper> paperFromName(const QString& name);
// The name a Chinese user knows the paper by: "A4", "16开", "JIS B5", ...
QString paperDisplayName(Paper p);

struct PageSetup
{
    Paper paper = Paper::A4;
    bool landscape = false;
    double marginLeft = 19.0, marginTop = 25.0, marginRight = 19.0,
           marginBottom = 25.0; // mm, 0..kMaxMargin
    int scale = 100;            // percent, kMinScale..kMaxScale; used when fitToWidth is false
    bool fitToWidth = false;    // scale so that all columns fit the page width (never enlarges)
    bool centerH = false;       // centre the printed block horizontally on the page
    bool centerV = false;       // centre the printed block vertically on the page
    int titleRows = 0;          // rows 0..titleRows-1 repeat at the top of every page
    bool operator==(const PageSetup&) const = default;
};

// The four print parameters as PrintPara(p1, p2, p3, p4) sets them.
// Each is stored as given; non-zero means on.
//   p1: print cell borders and grid lines (0: off, as overlay printing needs)
//   p2: print fills and colours (0: no fills, all text and borders black)
//   p3: print a page-number footer "page / pages" (0: none)
//   p4: print row and column labels (0: none)
// Default 1, 1, 0, 0 — the state with overlay printing off.
struct PrintParams
{
    int32_t p1 = 1, p2 = 1, p3 = 0, p4 = 0;
    bool gridAndBorders() const { return p1 != 0; }
    bool fillsAndColours() const { return p2 != 0; }
    bool pageNumbers() const { return p3 != 0; }
    bool labels() const { return p4 != 0; }
    bool operator==(const PrintParams&) const = default;
};

// Page set-up chosen for a run of the program (nothing is stored): applies
// to every sheet printed after it, batches included. Unset parts leave each
// sheet's own set-up in force.
struct PrintChoices
{
    // Paper, orientation, margins, scale or fit to width, centring; the
    // sheet keeps its own title rows unless titleRows is set.
    std::optional<PageSetup> page;
    // A paper of its own size (portrait width × height, mm) instead of page->paper.
    std::optional<std::pair<double, double>> customPaperMm;
    std::optional<bool> pageNumbers; // footer "第 N 页 共 M 页"; unset: print parameter p3
    std::optional<int> titleRows;    // unset: the sheet's own
    // Overlay output only (套打偏移): moves everything printed right and
    // down by these millimetres (negative: left, up) to meet a pre-printed form.
    double overlayOffsetXMm = 0, overlayOffsetYMm = 0;
    bool operator==(const PrintChoices&) const = default;
};
inline constexpr double kMinCustomPaperMm = 50.0, kMaxCustomPaperMm = 2000.0;
inline constexpr double kMaxOverlayOffsetMm = 100.0;

// The sheet's page set-up with the run's choices applied (paper size aside).
PageSetup effectivePageSetup(const PageSetup& own, const PrintChoices& choices);

// ---------------------------------------------------------------- sheet
namespace detail {
// Prefix sums over sparse size overrides: offset(i) in O(log n).
struct AxisIndex
{
    std::vector<int> keys; // overridden indices, increasing
    std::vector<double>
        cumDelta; // cumDelta[k] = sum over keys[0..k-1] of (size - default); size keys+1
    bool built = false;
    size_t srcSize = 0;
    int srcCount = -1;
    double srcDefault = -1;
    bool operator==(const AxisIndex&) const { return true; } // caches never affect equality
};
struct MergeIndex
{
    std::vector<int> order;     // indices into Sheet::merges sorted by (row, col)
    std::vector<int> maxBottom; // prefix max of row+rows along order
    bool built = false;
    size_t srcSize = 0;
    bool operator==(const MergeIndex&) const { return true; }
};
} // namespace detail

struct Sheet
{
    QString name;
    int cols = 0;                     // 0..kMaxCols
    int rows = 0;                     // 0..kMaxRows
    double defaultColWidth = 64.0;    // pixels at 100%, > 0 .. kMaxColWidth
    double defaultRowHeight = 20.0;   // pixels at 100%, > 0 .. kMaxRowHeight
    std::map<int, double> colWidths;  // overrides, key 0..cols-1, value 0..kMaxColWidth
    std::map<int, double> rowHeights; // overrides, key 0..rows-1, value 0..kMaxRowHeight

    // Cells, sparse, kept sorted by (row, col) with no two at the same place.
    // Use setCell()/cellRef() to add, or push_back then sortCells().
    std::vector<Cell> cells;
    std::vector<Merge> merges;

    bool showTopLabel = true;  // column labels A, B, … (ShowTopLabel)
    bool showSideLabel = true; // row labels 1, 2, … (ShowSideLabel)
    bool showGrid = true;      // light grid lines on screen
    PageSetup page;
    PrintParams print;

    // ---- cells
    const Cell* cellAt(int col, int row) const; // nullptr when there is none (O(log n))
    Cell* cellAt(int col, int row);
    Cell& cellRef(int col, int row); // finds or inserts an empty cell there
    Cell& setCell(Cell c);           // inserts or replaces at (c.col, c.row)
    void sortCells();         // restores the order after push_back; on duplicates the last wins
    bool cellsSorted() const; // strict (row, col) order
    // Index range [first, last) into `cells` of the cells of row `row`.
    std::pair<size_t, size_t> rowCells(int row) const;
    // Index of the first cell at or after (col, row) in (row, col) order.
    size_t lowerBound(int col, int row) const;
    // Calls f(const Cell&) for every cell with c0<=col<=c1 and r0<=row<=r1
    // (inclusive), rows ascending, columns ascending within a row. Cost:
    // O((r1-r0+1) · log n + cells visited).
    template <class F> void forEachCellIn(int c0, int r0, int c1, int r1, F&& f) const
    {
        if (c1 < c0 || r1 < r0)
            return;
        size_t i = lowerBound(c0, r0);
        while (i < cells.size()) {
            const Cell& c = cells[i];
            if (c.row > r1)
                break;
            if (c.col < c0) {
                i = lowerBound(c0, c.row);
                continue;
            }
            if (c.col > c1) {
                i = lowerBound(c0, c.row + 1);
                continue;
            }
            f(c);
            ++i;
        }
    }

    // ---- merges
    const Merge* mergeAt(int col, int row) const; // the merge covering the cell, or nullptr
    // Calls f(const Merge&) for every merge that intersects the inclusive rectangle.
    template <class F> void forEachMergeIn(int c0, int r0, int c1, int r1, F&& f) const
    {
        for (const Merge& m : merges)
            if (m.col <= c1 && m.col + m.cols - 1 >= c0 && m.row <= r1 && m.row + m.rows - 1 >= r0)
                f(m);
    }

    // ---- geometry (pixels at 100%); O(log n) in the number of overrides
    double colWidth(int col) const;
    double rowHeight(int row) const;
    double colX(int col) const; // left edge of column col; colX(cols) == totalWidth()
    double rowY(int row) const; // top edge of row row; rowY(rows) == totalHeight()
    double totalWidth() const { return colX(cols); }
    double totalHeight() const { return rowY(rows); }
    int colAtX(double x) const; // column containing x, clamped to 0..cols-1; -1 if cols == 0
    int rowAtY(double y) const; // row containing y, clamped to 0..rows-1; -1 if rows == 0
    void setColWidth(int col, double w);
    void setRowHeight(int row, double h);
    // Call after editing colWidths/rowHeights/merges/default sizes/cols/rows
    // directly (setters do it). Caches are also rebuilt when a map or vector
    // size changes. Const accessors are not thread-safe until the caches are
    // built; buildCaches() builds them (the readers do).
    void invalidateCaches();
    void buildCaches() const;

    bool operator==(const Sheet&) const = default;

private:
    mutable detail::AxisIndex colIdx_, rowIdx_;
    mutable detail::MergeIndex mergeIdx_;
    void ensureCol() const;
    void ensureRow() const;
    void ensureMerge() const;
};

// ---------------------------------------------------------------- document
struct Document
{
    std::vector<Style> styles{Style{}}; // styles[0] is the default; never empty in a read document
    std::vector<Sheet> sheets;          // 1..kMaxSheets in a valid document

    const Style& style(uint32_t index) const; // styles[index], or the default Style for a bad index
    bool operator==(const Document&) const = default;
};

// ---------------------------------------------------------------- results
template <class T> struct Result
{
    std::optional<T> value;
    QString error; // why it was refused (empty on success)
    bool ok() const { return value.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return *value; }
    const T& operator*() const { return *value; }
    T* operator->() { return &*value; }
    const T* operator->() const { return &*value; }
    static Result success(T v)
    {
        Result r;
        r.value = std::move(v);
        return r;
    }
    static Result failure(QString why)
    {
        Result r;
        r.error = std::move(why);
        return r;
    }
};
using DocumentResult = Result<Document>;

// ---------------------------------------------------------------- API
// Binary form (BinaryReader.cpp / BinaryWriter.cpp). The reader refuses a
// malformed document whole, with a reason; it never crashes.
DocumentResult readDocument(const QByteArray& bytes);
QByteArray writeDocument(const Document& doc);
// True if the bytes start with the binary form's magic (cheap sniffing).
bool looksLikeBinaryDocument(const QByteArray& bytes);

// JSON form (JsonReader.cpp, JsonWriter.cpp), one-to-one with the binary form.
DocumentResult documentFromJson(const QByteArray& json);
QByteArray documentToJson(const Document& doc); // indented, defaults omitted

// Measures text as it will be printed, in document pixels. The document
// model has no fonts; the printing code supplies one that measures with them.
class TextMeasure
{
public:
    virtual ~TextMeasure() = default;
    // Advance of one line of text set in `style`.
    virtual double width(const QString& line, const Style& style) const = 0;
    // Height of all the lines of `text` set in `style`, as the painter sets
    // them: newlines break, and a wrapping style also breaks where a line
    // would pass `width`.
    virtual double textHeight(const QString& text, const Style& style, double width) const = 0;
    // A cheap upper bound of width(line, style), to skip measuring what
    // cannot be the widest; infinity when there is none.
    virtual double widthBound(const QString& line, const Style& style) const;
};
// A rough measure from character counts, for when no fonts are at hand.
const TextMeasure& estimatedTextMeasure();

// CSV import (CsvImport.cpp): UTF-8 (BOM optional) or GB18030; one sheet.
// Columns get the width their widest value needs (measured with `measure`,
// or estimated), up to a cap above which texts wrap; the first row is styled
// as a header and repeats at the top of every printed page.
DocumentResult documentFromCsv(const QByteArray& bytes, const QString& sheetName,
                               const TextMeasure* measure = nullptr);

// Checks every rule a reader enforces (limits, ranges, order, overlaps,
// style indices). Empty string when valid. writeDocument() of a document
// that fails this produces bytes that readDocument() refuses.
QString validateDocument(const Document& doc);

} // namespace zksheet
