// Workbook export: documents written as workbooks and read back by the
// workbook import give the same shown texts, merges, sizes, styles and page
// set-up; the same document gives the same bytes; what a workbook cannot
// hold is named.
#include "XlsxExport.h"
#include "ExportSamples.h"
#include "XlsxImport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <set>

namespace {

using namespace zksheet;

// A text that does not parse is recorded as a failure and gives an empty Document, so the result's
// value is not read when there is none. The test goes on after that, since EXPECT does not stop
// it.
Document fromJson(const char* json)
{
    const DocumentResult r = documentFromJson(QByteArray(json));
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    return r.ok() ? *r : Document{};
}

// Sets only place and text, so a cell that shows digits still starts out as a text without a
// number.
Cell textCell(int col, int row, const QString& text)
{
    Cell c;
    c.col = col;
    c.row = row;
    c.text = text;
    return c;
}

// A file that cannot be opened gives the same empty bytes as an empty file, so a test that
// compares two results has to check that they are not empty.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Written
{
    std::vector<XlsxLoss> losses;
    Document back;
};

// Writes doc to a file in a temporary directory and imports the bytes of that file. The directory
// goes away on return, which is fine because the import works on bytes already in memory. When
// either step fails, the failure is recorded and an empty Written comes back, so a later
// comparison stops at the sheet count.
Written roundTrip(const Document& doc)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    const Result<std::vector<XlsxLoss>> w = writeXlsxFile(doc, path);
    EXPECT_TRUE(w.ok()) << w.error.toStdString();
    const Result<XlsxImport> r = documentFromXlsx(fileBytes(path));
    EXPECT_TRUE(r.ok()) << r.error.toStdString();
    if (!w.ok() || !r.ok())
        return {};
    return {*w, r->document};
}

// What a cell shows, as the viewer draws it.
QString shown(const Cell& c)
{
    // The text wins when there is one. A number alone is shown with up to 15 significant digits,
    // so that 0.1 gives "0.1" and not the digits of its nearest double.
    return c.text.isEmpty() && c.number ? QString::number(*c.number, 'g', 15) : c.text;
}

// True for a cell inside a merge but not at its top-left corner. With a merge of 3 by 2 cells at
// column 0, row 0, the cell at column 1, row 0 is covered and the one at column 0, row 0 is not.
bool covered(const Sheet& sh, const Cell& c)
{
    const Merge* m = sh.mergeAt(c.col, c.row);
    return m && (m->col != c.col || m->row != c.row);
}

// The style a workbook gives back: a font name always, opaque colours.
Style asWritten(Style s)
{
    if (s.fontFamily.isEmpty())
        s.fontFamily = QStringLiteral("等线");
    // The top byte is the alpha, so #80FF0000 is expected back as #FFFF0000.
    s.textColor |= 0xFF000000u;
    // Zero stands for no fill and has to stay zero; with the alpha set it would turn into a black
    // fill.
    if (s.fillColor)
        s.fillColor |= 0xFF000000u;
    // An edge without a line style gets opaque black whatever colour the document gave it, because
    // that colour is not drawn and must not make two styles differ.
    for (Border* b : {&s.left, &s.top, &s.right, &s.bottom})
        b->color = b->style ? b->color | 0xFF000000u : 0xFF000000u;
    return s;
}

// Only the paper is replaced; margins, scale and the other settings pass through and are still
// compared.
PageSetup pageAsWritten(PageSetup p)
{
    if (p.paper == Paper::K16)
        p.paper = Paper::JisB5; // no paper code names 16开 or 8开
    if (p.paper == Paper::K8)
        p.paper = Paper::JisB4;
    return p;
}

// Compares the source document a with b, the one read back. The ASSERT checks leave only this
// function, so the caller's own checks still run after one of them fails. The equal sheet count
// has to be asserted first, because the loop indexes b by a's positions.
void expectSameAsShown(const Document& a, const Document& b)
{
    ASSERT_EQ(a.sheets.size(), b.sheets.size());
    // The names expected are those the export chooses, since a long, clashing or invalid name does
    // not come back as the document has it.
    const QStringList names = xlsx::workbookSheetNames(a);
    for (size_t i = 0; i < a.sheets.size(); ++i) {
        const Sheet& x = a.sheets[i];
        const Sheet& y = b.sheets[i];
        SCOPED_TRACE("sheet " + std::to_string(i));
        EXPECT_EQ(y.name, names[qsizetype(i)]);
        EXPECT_EQ(y.cols, x.cols);
        EXPECT_EQ(y.rows, x.rows);

        // Holds the visible cells of the sheet read back, by row and column. Each match is erased
        // below, so what is left at the end has no styled or shown counterpart in the source. The
        // pointers refer into b, which outlives the map.
        std::map<std::pair<int, int>, const Cell*> theirs;
        for (const Cell& c : y.cells)
            if (!covered(y, c))
                theirs[{c.row, c.col}] = &c;
        for (const Cell& c : x.cells) {
            if (covered(x, c))
                continue;
            const Style want = asWritten(a.style(c.style));
            // A cell with no text and the default style looks the same as no cell, so the workbook
            // may leave it out or give back an empty one.
            const bool plain = shown(c).isEmpty() && a.style(c.style) == Style{};
            const auto it = theirs.find({c.row, c.col});
            if (plain) {
                EXPECT_TRUE(it == theirs.end() || shown(*it->second).isEmpty());
                continue;
            }
            // Has to stop here, since the next checks dereference the iterator.
            ASSERT_TRUE(it != theirs.end()) << "no cell at " << c.col << "," << c.row;
            EXPECT_EQ(shown(*it->second).toStdString(), shown(c).toStdString())
                << "at " << c.col << "," << c.row;
            // Styles are compared by value, each looked up in its own document's table, because
            // the two tables need not number their styles alike.
            EXPECT_TRUE(b.style(it->second->style) == want) << "style at " << c.col << "," << c.row;
            theirs.erase(it);
        }
        // Extra cells are allowed as long as they show nothing, such as cells that carry only a
        // style.
        for (const auto& [place, c] : theirs)
            EXPECT_TRUE(shown(*c).isEmpty())
                << "extra text at " << place.second << "," << place.first;

        // The order of merges in the list has no meaning for this comparison, so both lists are
        // sorted by their top-left corners, row first.
        auto sorted = [](std::vector<Merge> m) {
            std::sort(m.begin(), m.end(), [](const Merge& p, const Merge& q) {
                return std::tie(p.row, p.col) < std::tie(q.row, q.col);
            });
            return m;
        };
        EXPECT_EQ(sorted(y.merges), sorted(x.merges));
        // Every column is checked, also those without a width of their own, so the sheet's default
        // width is covered too. Sizes may differ by up to one unit, which leaves room for rounding
        // in the workbook's own units.
        for (int c = 0; c < x.cols; ++c)
            EXPECT_NEAR(y.colWidth(c), x.colWidth(c), 1.0) << "column " << c;
        for (int r = 0; r < x.rows; ++r)
            EXPECT_NEAR(y.rowHeight(r), x.rowHeight(r), 1.0) << "row " << r;

        const PageSetup want = pageAsWritten(x.page);
        EXPECT_EQ(y.page.paper, want.paper);
        EXPECT_EQ(y.page.landscape, want.landscape);
        EXPECT_NEAR(y.page.marginLeft, want.marginLeft, 0.01);
        EXPECT_NEAR(y.page.marginTop, want.marginTop, 0.01);
        EXPECT_NEAR(y.page.marginRight, want.marginRight, 0.01);
        EXPECT_NEAR(y.page.marginBottom, want.marginBottom, 0.01);
        EXPECT_EQ(y.page.fitToWidth, want.fitToWidth);
        // The scale is compared only without fit to width; with it, the sheet's width decides the
        // size and the number may come back different.
        if (!want.fitToWidth) {
            EXPECT_EQ(y.page.scale, want.scale);
        }
        EXPECT_EQ(y.page.centerH, want.centerH);
        EXPECT_EQ(y.page.centerV, want.centerV);
        EXPECT_EQ(y.page.titleRows, want.titleRows);
        // Of the print flags only page numbers and labels are compared here. Printing without
        // lines or fills does not survive the workbook and is checked through the reported losses
        // instead.
        EXPECT_EQ(y.print.pageNumbers(), x.print.pageNumbers());
        EXPECT_EQ(y.print.labels(), x.print.labels());
        EXPECT_EQ(y.showGrid, x.showGrid);
    }
}

// One document and the losses its export must report. The name becomes part of the test's name, so
// it has to be unique and made of letters, digits and underscores.
struct RoundTripCase
{
    const char* name;
    const char* json;
    std::vector<XlsxLoss> losses; // what the workbook cannot hold
};

// SameDocumentSameBytes takes the entry at index 1 by position, so a new entry belongs after it.
// Losses are compared as a vector and must be listed in the order the export reports them. In
// MergesAndStyles the text at column 1, row 0 lies under the first merge, which is the reason for
// CoveredTexts, while the empty cell at column 1, row 2 checks that a style without text comes
// back.
const RoundTripCase kRoundTrips[] = {
    {"TextsAndNumbers", exportsamples::kTextsAndNumbers, {XlsxLoss::UnshownNumbers}},
    {"MergesAndStyles",
     R"json({"styles": [{},
        {"font": "SimSun", "size": 10.5, "bold": true, "italic": true, "underline": true,
         "color": "#C00000", "fill": "#DDEBF7", "align": "center", "valign": "top", "wrap": true,
         "borders": {"left": {"style": "thin"}, "top": {"style": "medium", "color": "#00B050"},
                     "right": {"style": "thick"}, "bottom": {"style": "double"}}},
        {"align": "right", "valign": "bottom",
         "borders": {"left": {"style": "dashed"}, "right": {"style": "dotted", "color": "#0070C0"}}},
        {"align": "left", "fill": "#000000", "color": "#FFFFFF"},
        {"size": 20}],
      "sheets": [{"name": "表一", "cols": 4, "rows": 4, "cells": [
        {"col": 0, "row": 0, "text": "标题 title", "style": 1},
        {"col": 1, "row": 0, "text": "hidden under the merge", "style": 2},
        {"col": 3, "row": 1, "text": "right", "style": 2},
        {"col": 0, "row": 2, "text": "white on black", "style": 3},
        {"col": 1, "row": 2, "style": 2},
        {"col": 2, "row": 3, "text": "big", "style": 4},
        {"col": 3, "row": 3, "text": "plain"}
      ], "merges": [{"col": 0, "row": 0, "cols": 3, "rows": 2},
                    {"col": 2, "row": 2, "cols": 2, "rows": 1}]}]})json",
     {XlsxLoss::CoveredTexts}},
    {"SizesAndHiddenRows",
     R"json({"sheets": [{"name": "Sizes", "cols": 6, "rows": 6,
        "defaultColWidth": 80, "defaultRowHeight": 24,
        "colWidths": [[0, 0], [1, 120], [3, 7], [4, 1000]],
        "rowHeights": [[0, 40], [2, 0], [3, 13.5], [4, 300]],
        "cells": [{"col": 0, "row": 0, "text": "a"}, {"col": 5, "row": 5, "text": "z"},
                  {"col": 2, "row": 2, "text": "in a hidden row"}]}]})json",
     {}},
    {"PageSetUp",
     R"json({"sheets": [
        {"name": "A3", "cols": 1, "rows": 3, "cells": [{"col": 0, "row": 2, "text": "x"}],
         "page": {"paper": "A3", "landscape": true,
                  "margins": {"left": 10, "top": 12.5, "right": 8, "bottom": 30},
                  "scale": 85, "centerH": true, "centerV": true, "titleRows": 2},
         "print": [1, 1, 1, 1]},
        {"name": "Fit", "cols": 1, "rows": 1, "cells": [{"col": 0, "row": 0, "text": "x"}],
         "page": {"paper": "B5", "fitToWidth": true}},
        {"name": "Letter", "cols": 1, "rows": 1, "cells": [{"col": 0, "row": 0, "text": "x"}],
         "page": {"paper": "Letter", "margins": {"left": 0, "top": 0, "right": 0, "bottom": 0}}},
        {"name": "JIS", "cols": 1, "rows": 1, "cells": [{"col": 0, "row": 0, "text": "x"}],
         "page": {"paper": "JisB4", "scale": 400}},
        {"name": "Other", "cols": 1, "rows": 1, "showGrid": false,
         "cells": [{"col": 0, "row": 0, "text": "x"}],
         "page": {"paper": "B4", "scale": 10}}]})json",
     {}},
    {"ChinesePapers",
     R"json({"sheets": [
        {"name": "十六开", "cols": 1, "rows": 1, "cells": [{"col": 0, "row": 0, "text": "x"}],
         "page": {"paper": "K16"}, "print": [1, 1, 1, 0]},
        {"name": "八开", "cols": 1, "rows": 1, "cells": [{"col": 0, "row": 0, "text": "x"}],
         "page": {"paper": "K8", "landscape": true}}]})json",
     {XlsxLoss::Paper16K, XlsxLoss::Paper8K}},
    {"CjkAndEmoji",
     R"json({"sheets": [{"name": "表🙂", "cols": 2, "rows": 4, "cells": [
        {"col": 0, "row": 0, "text": "中文　全角空格"},
        {"col": 1, "row": 0, "text": "😀👍🏽 emoji"},
        {"col": 0, "row": 1, "text": "行一\n行二"},
        {"col": 1, "row": 1, "text": "<&>\"'"},
        {"col": 0, "row": 2, "text": "_x0041_ stays, _x005F_ too, _x12"},
        {"col": 1, "row": 2, "text": "𠀀𪚥 (beyond the BMP)"},
        {"col": 0, "row": 3, "text": "tab\tcontrol\u0001 cr\r end "},
        {"col": 1, "row": 3, "text": "  leading and trailing spaces  "}]}]})json",
     {}},
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

// The losses must match exactly, so an unexpected one fails the test just as a missing one does.
TEST_P(RoundTrip, ReadsBackWhatTheDocumentShows)
{
    const Document doc = fromJson(GetParam().json);
    const Written w = roundTrip(doc);
    expectSameAsShown(doc, w.back);
    EXPECT_EQ(w.losses, GetParam().losses);
}

INSTANTIATE_TEST_SUITE_P(Documents, RoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTripCase>& p) {
                             // Without this the tests would be named by index, and a failure would
                             // not tell which document it was.
                             return std::string(p.param.name);
                         });

// A text may become a number only if the General format gives back the very same characters.
// "12.50" would show as 12.5 and "0012" as 12, so both stay texts, and so does a text with spaces
// or a plus sign. Eleven digits still pass; twelve do not, since General may switch to an exponent
// there.
TEST(XlsxExport, TextsThatGeneralShowsBackBecomeNumbers)
{
    struct Case
    {
        const char* text;
        bool number;
    };
    const Case cases[] = {{"18650.5", true},   {"-3", true},          {"0", true},
                          {"0.1", true},       {"12345678901", true}, {"0012", false},
                          {"1,234.50", false}, {"2024-03-18", false}, {"12.50", false},
                          {"+3", false},       {" 3", false},         {"3 ", false},
                          {"1e5", false},      {"-0", false},         {"123456789012", false},
                          {".5", false},       {"inf", false},        {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(xlsx::generalValueOf(QString::fromUtf8(c.text)).has_value(), c.number) << c.text;
}

// An empty code means that General already shows the text. Dates count in days, so 45369.5 is noon
// on 2024-03-18 and 0.75 is 18:00. A percent format multiplies by 100 and rounds: 0.12345 gives
// 12.345, shown as 12.35%. For 12.5 the text "13" is a rounding that "0" shows, whereas "12" is
// not, so no format is found.
TEST(XlsxExport, NumbersGetAFormatThatShowsTheirText)
{
    struct Case
    {
        double value;
        const char* text;
        const char* code; // nullptr: none found
    };
    const Case cases[] = {
        {12.5, "12.5", ""},
        {12.5, "12.50", "0.00"},
        {1234.5, "1,234.50", "#,##0.00"},
        {1234567, "1,234,567", "#,##0"},
        {12, "0012", "0000"},
        {0.5, "50%", "0%"},
        {0.12345, "12.35%", "0.00%"},
        {-12.5, "(12.50)", "0.00;(0.00)"},
        {1234, "¥1,234.00", "\"¥\"#,##0.00"},
        {12.5, "12.5元", "0.0\"元\""},
        {45369, "2024-03-18", "yyyy-mm-dd"},
        {45369.5, "2024/3/18 12:00", "yyyy/m/d h:mm"},
        {0.75, "18:00", "hh:mm"},
        {12.5, "13", "0"}, // shown rounded, as the format shows it
        {12.5, "12", nullptr},
        {123, "一二三", nullptr},
    };
    for (const Case& c : cases) {
        const auto code = xlsx::formatShowing(c.value, QString::fromUtf8(c.text));
        // Tells a case that expects no format from one that expects the empty code; a null pointer
        // must not reach the string comparison.
        if (!c.code)
            EXPECT_FALSE(code.has_value()) << c.text;
        else
            EXPECT_EQ(code.value_or(QStringLiteral("(none)")).toStdString(), c.code) << c.text;
    }
}

// Names may have at most 31 UTF-16 units and are compared without regard to case, so "plain"
// clashes with "Plain". A suffix counts towards the limit: the second long name is cut to 27
// characters to make room for the four of " (2)". In the last name the 31 units end just before
// the emoji, which is dropped whole. An empty name takes the sheet's position, here 5, and History
// is a name Excel keeps for itself.
TEST(XlsxExport, SheetNamesAreValidUniqueAndShort)
{
    Document doc;
    for (const char* n : {"Plain", "plain", "a[b]c:d*e?f/g\\h", "'quoted'", "", "History",
                          "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三",
                          "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一二三四",
                          "abcdefghijklmnopqrstuvwxyz01234😀"}) {
        Sheet s;
        s.name = QString::fromUtf8(n);
        doc.sheets.push_back(s);
    }
    const QStringList names = xlsx::workbookSheetNames(doc);
    const QStringList want = {
        QStringLiteral("Plain"),
        QStringLiteral("plain (2)"),
        QStringLiteral("a_b_c_d_e_f_g_h"),
        QStringLiteral("quoted"),
        QStringLiteral("Sheet5"),
        QStringLiteral("History (2)"),
        QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十一"),
        QStringLiteral("一二三四五六七八九十一二三四五六七八九十一二三四五六七 (2)"),
        QStringLiteral("abcdefghijklmnopqrstuvwxyz01234"),
    };
    EXPECT_EQ(names, want);
}

// Four names are shared by 64 sheets, 16 sheets to a name, so most sheets need a new one.
TEST(XlsxExport, SixtyFourSheetsWithClashingLongNames)
{
    Document doc;
    for (int i = 0; i < 64; ++i) {
        Sheet s;
        s.name = QStringLiteral("季度报表：第一部分（汇总）／附表 %1").arg(i % 4);
        s.cols = 2;
        s.rows = 1;
        s.cells.push_back(textCell(0, 0, QStringLiteral("表 %1").arg(i)));
        // These digits are texts that may come back as numbers; the comparison looks at what is
        // shown, so both forms pass.
        s.cells.push_back(textCell(1, 0, QString::number(i)));
        doc.sheets.push_back(s);
    }
    const Written w = roundTrip(doc);
    expectSameAsShown(doc, w.back);
    QSet<QString> seen;
    for (const Sheet& s : w.back.sheets) {
        EXPECT_LE(s.name.size(), 31);
        // Case is folded because a workbook takes two names that differ only in case as the same.
        EXPECT_FALSE(seen.contains(s.name.toCaseFolded())) << s.name.toStdString();
        seen.insert(s.name.toCaseFolded());
    }
    // One entry stands for all the renamed sheets.
    EXPECT_EQ(w.losses, std::vector<XlsxLoss>{XlsxLoss::SheetNames});
}

// Two cells have an input type and are hidden in print, and two use the half-transparent colour,
// yet each kind may appear only once.
TEST(XlsxExport, WhatAWorkbookCannotHoldIsNamedOncePerKind)
{
    Document doc = fromJson(R"json({"styles": [{}, {"color": "#80FF0000"}],
        "sheets": [{"name": "s", "cols": 2, "rows": 2, "showTopLabel": false,
        "print": [0, 0, 0, 0],
        "cells": [{"col": 0, "row": 0, "text": "a", "input": 5, "printHide": true},
                  {"col": 1, "row": 0, "text": "b", "input": 5, "printHide": true, "style": 1},
                  {"col": 0, "row": 1, "text": "c", "style": 1}]}]})json");
    Sheet& sh = doc.sheets[0];
    // Added after parsing, which spares the JSON a huge string. Each x is one byte in UTF-8, so
    // the text is exactly kMaxTextBytes long.
    sh.cells.push_back(textCell(1, 1, QString(kMaxTextBytes, QLatin1Char('x'))));
    sh.sortCells();
    const Written w = roundTrip(doc);
    // Each kind once, however many cells and sheets have it.
    EXPECT_EQ(w.losses, (std::vector<XlsxLoss>{XlsxLoss::HiddenLabels, XlsxLoss::PrintWithoutLines,
                                               XlsxLoss::PrintWithoutFills, XlsxLoss::InputTypes,
                                               XlsxLoss::PrintHide, XlsxLoss::Transparency,
                                               XlsxLoss::LongTexts}));
    const Cell* longText = w.back.sheets[0].cellAt(1, 1);
    ASSERT_NE(longText, nullptr);
    // The text is cut at 32767 characters, the most an Excel cell holds, and not dropped.
    EXPECT_EQ(longText->text, QString(32767, QLatin1Char('x')));
}

TEST(XlsxExport, SameDocumentSameBytes)
{
    const Document doc = fromJson(kRoundTrips[1].json);
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("1.xlsx"));
    const QString second = dir.filePath(QStringLiteral("2.xlsx"));
    ASSERT_TRUE(writeXlsxFile(doc, first).ok());
    // The entries of a zip file, which an xlsx file is, carry times in steps of two seconds, so a
    // shorter pause could miss a time stamp.
    QThread::msleep(2100); // a later time on the clock must not show in the file
    ASSERT_TRUE(writeXlsxFile(doc, second).ok());
    const QByteArray a = fileBytes(first);
    // Two failed reads would both be empty and compare as equal.
    EXPECT_FALSE(a.isEmpty());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both files.
    EXPECT_TRUE(a == fileBytes(second));
}

// The cell at column 5, row 5 lies outside a sheet of one cell. It is added after parsing, so that
// the refusal comes from the writer. The export has to report an error and leave no file behind,
// not even a partial one.
TEST(XlsxExport, InvalidDocumentIsRefusedAndNothingWritten)
{
    Document doc = fromJson(R"json({"sheets": [{"name": "s", "cols": 1, "rows": 1}]})json");
    doc.sheets[0].cells.push_back(textCell(5, 5, QStringLiteral("outside")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.xlsx"));
    const Result<std::vector<XlsxLoss>> w = writeXlsxFile(doc, path);
    EXPECT_FALSE(w.ok());
    EXPECT_FALSE(w.error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
