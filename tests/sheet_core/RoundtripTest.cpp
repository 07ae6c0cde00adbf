// Round trips JSON -> model -> binary -> model -> JSON, as a table of cases.
#include "BenchDocument.h"
#include "SheetDocument.h"

#include <gtest/gtest.h>

using namespace zksheet;

namespace {

struct Case
{
    // Becomes part of the test's name, for which GoogleTest takes only letters, digits and
    // underscores and needs each one to be unique.
    const char* name;
    const char* json;
    bool canonical; // documentToJson() gives back exactly this text
};

// New cases go at the end, because a test below picks the last entry by its index 7. A canonical
// text has to match the writer byte for byte, with its spacing, key order, left-out defaults and
// final newline.
const Case kCases[] = {
    {"minimal",
     R"({
  "version": 1,
  "sheets": [
    {
      "name": "Sheet1",
      "cols": 0,
      "rows": 0
    }
  ]
})"
     "\n",
     true},
    {"brief_example",
     R"({"sheets": [{"name": "表一", "cols": 4, "rows": 3,
         "cells": [{"col": 0, "row": 0, "text": "姓名", "input": 5, "printHide": true},
                   {"col": 1, "row": 2, "text": "x"}],
         "merges": [{"col": 2, "row": 0, "cols": 2, "rows": 3}]}]})",
     false},
    {"cjk_and_escapes",
     R"({
  "version": 1,
  "sheets": [
    {
      "name": "中文表格 Ω 😀",
      "cols": 3,
      "rows": 2,
      "cells": [
        {"col": 0, "row": 0, "text": "国家档案局\n第二行"},
        {"col": 2, "row": 0, "text": "quote \" backslash \\ tab \t ctl \u0001"},
        {"col": 1, "row": 1, "text": "𠀀𪚥 繁體 ひらがな 한국어"}
      ]
    }
  ]
})"
     "\n",
     true},
    {"numbers",
     R"({
  "version": 1,
  "sheets": [
    {
      "name": "n",
      "cols": 2,
      "rows": 4,
      "cells": [
        {"col": 0, "row": 0, "text": "1,234.50", "number": 1234.5},
        {"col": 1, "row": 0, "number": -0.1},
        {"col": 0, "row": 1, "number": 1e+300},
        {"col": 1, "row": 1, "number": 123456789012345},
        {"col": 0, "row": 2, "number": 5e-324},
        {"col": 1, "row": 2, "number": 0},
        {"col": 0, "row": 3, "number": 0.30000000000000004}
      ]
    }
  ]
})"
     "\n",
     true},
    {"styles",
     R"({
  "version": 1,
  "styles": [
    {"font": "SimSun", "size": 10.5},
    {"bold": true, "italic": true, "underline": true, "color": "#FF0000", "fill": "#80FFFF00", "align": "center", "valign": "bottom", "wrap": true},
    {"font": "黑体", "size": 22, "align": "right", "valign": "top", "borders": {"left": {"style": "thin"}, "top": {"style": "medium", "color": "#0000FF"}, "right": {"style": "double", "color": "#00000000"}, "bottom": {"style": "none", "color": "#123456"}}},
    {"borders": {"left": {"style": "thick"}, "top": {"style": "dashed"}, "right": {"style": "dotted"}, "bottom": {"style": "thin"}}}
  ],
  "sheets": [
    {
      "name": "s",
      "cols": 3,
      "rows": 1,
      "cells": [
        {"col": 0, "row": 0, "text": "a", "style": 1},
        {"col": 1, "row": 0, "text": "b", "style": 2},
        {"col": 2, "row": 0, "style": 3}
      ]
    }
  ]
})"
     "\n",
     true},
    {"sizes_labels_page_print",
     R"({
  "version": 1,
  "sheets": [
    {
      "name": "page",
      "cols": 16384,
      "rows": 1048576,
      "defaultColWidth": 72.5,
      "defaultRowHeight": 18,
      "showTopLabel": false,
      "showSideLabel": false,
      "showGrid": false,
      "colWidths": [[0, 0], [3, 120.25], [16383, 10000]],
      "rowHeights": [[0, 40], [1048575, 1]],
      "page": {"paper": "JisB5", "landscape": true, "margins": {"left": 10, "top": 12.5, "right": 0, "bottom": 500}, "scale": 85, "fitToWidth": true, "centerH": true, "centerV": true, "titleRows": 3},
      "print": [0, 1, 1, -7],
      "cells": [
        {"col": 16383, "row": 1048575, "text": "corner", "input": 255}
      ]
    }
  ]
})"
     "\n",
     true},
    {"merges_and_several_sheets",
     R"({
  "version": 1,
  "sheets": [
    {
      "name": "一",
      "cols": 10,
      "rows": 10,
      "cells": [
        {"col": 0, "row": 0, "text": "标题", "input": 5},
        {"col": 1, "row": 0, "text": "hidden under merge"},
        {"col": 4, "row": 4, "printHide": true}
      ],
      "merges": [
        {"col": 0, "row": 0, "cols": 4, "rows": 1},
        {"col": 0, "row": 1, "cols": 1, "rows": 9},
        {"col": 1, "row": 1, "cols": 9, "rows": 2},
        {"col": 9, "row": 3, "cols": 1, "rows": 7}
      ]
    },
    {
      "name": "二",
      "cols": 1,
      "rows": 1
    },
    {
      "name": "",
      "cols": 2,
      "rows": 2,
      "page": {"paper": "Letter"}
    }
  ]
})"
     "\n",
     true},
    {"extents_from_cells",
     R"({"sheets": [{"cells": [{"col": 3, "row": 7, "text": "x"}], "merges": [{"col": 5, "row": 0, "cols": 2, "rows": 1}]}]})",
     false},
};

class RoundTrip : public ::testing::TestWithParam<Case>
{
};

TEST_P(RoundTrip, JsonBinaryJson)
{
    const Case& c = GetParam();
    DocumentResult a = documentFromJson(QByteArray(c.json));
    ASSERT_TRUE(a.ok()) << a.error.toStdString();
    // The JSON reader must deliver a model that the validator also accepts, since the binary
    // reader is tested to refuse invalid ones.
    EXPECT_EQ(validateDocument(*a), QString());

    const QByteArray bin = writeDocument(*a);
    // A fatal check, as the later steps make no sense if the writer's output is not even
    // recognised.
    ASSERT_TRUE(looksLikeBinaryDocument(bin));
    DocumentResult b = readDocument(bin);
    ASSERT_TRUE(b.ok()) << b.error.toStdString();
    // The models are compared as a whole, so a field that either side of the binary form drops
    // shows up here.
    EXPECT_TRUE(*a == *b);
    EXPECT_EQ(writeDocument(*b), bin); // the binary form is deterministic

    // The JSON is made from the model that came out of the binary form, not from the first one, so
    // a loss in either format is noticed.
    const QByteArray json = documentToJson(*b);
    DocumentResult c2 = documentFromJson(json);
    ASSERT_TRUE(c2.ok()) << c2.error.toStdString() << "\n" << json.toStdString();
    EXPECT_TRUE(*c2 == *a);
    // This holds for the non-canonical cases too: their first text may differ in layout, but what
    // the writer produces must read and write back to itself.
    EXPECT_EQ(documentToJson(*c2), json);
    if (c.canonical) {
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(json.toStdString(), std::string(c.json));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundTrip, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.name);
                         });

TEST(RoundTripExtra, ExtentsFromCellsAndMerges)
{
    // Index 7 is the extents_from_cells case, which gives neither cols nor rows.
    DocumentResult d = documentFromJson(QByteArray(kCases[7].json));
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    // The merge at column 5 is 2 wide and needs 7 columns, more than the 4 the cell needs.
    EXPECT_EQ(d->sheets[0].cols, 7);
    // The cell in row 7 needs 8 rows, more than the single row of the merge.
    EXPECT_EQ(d->sheets[0].rows, 8);
}

TEST(RoundTripExtra, CellsAnyOrderInJson)
{
    DocumentResult d = documentFromJson(R"({"sheets": [{"cols": 5, "rows": 5, "cells": [
      {"col": 4, "row": 4}, {"col": 0, "row": 1}, {"col": 3, "row": 0}, {"col": 1, "row": 1}]}]})");
    ASSERT_TRUE(d.ok()) << d.error.toStdString();
    EXPECT_TRUE(d->sheets[0].cellsSorted());
    // Column 3 is alone in row 0, so it comes first although the input names it third.
    EXPECT_EQ(d->sheets[0].cells.front().col, 3);
}

TEST(RoundTripExtra, BenchDocument)
{
    // Generated data in a larger amount, taken through each format separately so that a failure
    // tells which one is at fault.
    Document d = makeBenchDocument(300, 30);
    DocumentResult b = readDocument(writeDocument(d));
    ASSERT_TRUE(b.ok()) << b.error.toStdString();
    EXPECT_TRUE(*b == d);
    DocumentResult j = documentFromJson(documentToJson(d));
    ASSERT_TRUE(j.ok()) << j.error.toStdString();
    EXPECT_TRUE(*j == d);
}

TEST(RoundTripExtra, EmptyStyleTableWritesTheDefault)
{
    Document d;
    // A new Document starts with the default style, so the table has to be emptied explicitly.
    d.styles.clear();
    // A document without a sheet is refused by the reader, so one empty sheet is added.
    d.sheets.emplace_back();
    DocumentResult b = readDocument(writeDocument(d));
    ASSERT_TRUE(b.ok()) << b.error.toStdString();
    // The model read back differs from the one written: it has one style where there was none.
    // That is why the two are not compared directly.
    ASSERT_EQ(b->styles.size(), 1u);
    EXPECT_TRUE(b->styles[0] == Style{});
}

// Bad JSON: a clear error naming what and where.
struct BadJson
{
    // Used as the test's name, so the same limits on characters hold as in Case.
    const char* name;
    // Null means that the test builds the text itself; this is used for the one input too long to
    // write out.
    const char* json;
    const char* expect; // substring of the error
};

// The expected texts mostly contain the path to the faulty value, such as sheets[0].cells[1].col,
// so they check the place as well as the reason. Changing the wording of an error means changing
// its entry here.
const BadJson kBad[] = {
    {"syntax", "{\n  \"sheets\": [\n    {\"name\": \"x\",, }\n  ]\n}", "line 3"},
    {"not_object", "[1, 2]", "document: expected an object"},
    {"no_sheets", "{}", "missing \"sheets\""},
    {"zero_sheets", R"({"sheets": []})", "at least one sheet"},
    {"unknown_key", R"({"sheets": [{"nmae": "x"}]})", "sheets[0]: unknown key \"nmae\""},
    {"cols_type", R"({"sheets": [{"cols": "3"}]})",
     "sheets[0].cols: expected an integer, found a string"},
    {"cols_range", R"({"sheets": [{"cols": 16385}]})",
     "sheets[0].cols: 16385 out of range 0..16384"},
    {"rows_fraction", R"({"sheets": [{"rows": 1.5}]})", "sheets[0].rows: expected an integer"},
    {"cell_outside",
     R"({"sheets": [{"cols": 2, "rows": 2, "cells": [{"col": 0, "row": 0}, {"col": 2, "row": 0}]}]})",
     "sheets[0].cells[1].col: 2 out of range 0..1"},
    {"cell_needs_place", R"({"sheets": [{"cols": 2, "rows": 2, "cells": [{"text": "x"}]}]})",
     "sheets[0].cells[0]: a cell needs"},
    {"duplicate_cell",
     R"({"sheets": [{"cols": 2, "rows": 2, "cells": [{"col": 1, "row": 1}, {"col": 1, "row": 1}]}]})",
     "two cells at (col 1, row 1)"},
    {"style_index",
     R"({"sheets": [{"cols": 2, "rows": 2, "cells": [{"col": 1, "row": 1, "style": 1}]}]})",
     "sheets[0].cells[0].style: 1 out of range 0..0"},
    {"merge_outside",
     R"({"sheets": [{"cols": 2, "rows": 2, "merges": [{"col": 1, "row": 0, "cols": 2, "rows": 1}]}]})",
     "sheets[0].merges[0]: merge (col 1, row 0, cols 2, rows 1) reaches outside"},
    {"merge_overlap",
     R"({"sheets": [{"cols": 9, "rows": 9, "merges": [{"col": 0, "row": 0, "cols": 3, "rows": 3}, {"col": 2, "row": 2, "cols": 2, "rows": 2}]}]})",
     "merges[1]: merge overlaps merges[0]"},
    {"merge_single",
     R"({"sheets": [{"cols": 2, "rows": 2, "merges": [{"col": 0, "row": 0, "cols": 1, "rows": 1}]}]})",
     "single cell"},
    {"colour", R"({"styles": [{"color": "red"}], "sheets": [{}]})",
     "styles[0].color: expected a colour"},
    {"align", R"({"styles": [{"align": "middle"}], "sheets": [{}]})",
     "styles[0].align: \"middle\" is not one of"},
    {"font_size", R"({"styles": [{"size": 0}], "sheets": [{}]})",
     "styles[0].size: 0 out of range 1..409"},
    {"border", R"({"styles": [{"borders": {"left": {"style": "wavy"}}}], "sheets": [{}]})",
     "styles[0].borders.left.style"},
    {"paper", R"({"sheets": [{"page": {"paper": "A9"}}]})",
     "sheets[0].page.paper: expected one of A4"},
    {"scale", R"({"sheets": [{"page": {"scale": 5}}]})",
     "sheets[0].page.scale: 5 out of range 10..400"},
    {"print", R"({"sheets": [{"print": [1, 1, 0]}]})", "sheets[0].print: expected four integers"},
    {"col_width_index", R"({"sheets": [{"cols": 2, "colWidths": [[2, 10]]}]})",
     "sheets[0].colWidths[0][0]: 2 out of range 0..1"},
    {"lone_surrogate", R"({"sheets": [{"name": "\ud800"}]})", "sheets[0].name: not valid Unicode"},
    {"text_too_long", nullptr, "34000 UTF-8 bytes, more than the limit 32768"},
    {"version", R"({"version": 2, "sheets": [{}]})", "document.version: 2 out of range 1..1"},
};

class BadJsonTest : public ::testing::TestWithParam<BadJson>
{
};

TEST_P(BadJsonTest, RefusedWithClearError)
{
    const BadJson& b = GetParam();
    // For the null entry a cell text of 34000 ASCII letters is put together, one UTF-8 byte each,
    // which passes the limit of 32768.
    QByteArray json =
        b.json
            ? QByteArray(b.json)
            : QByteArray(
                  R"({"sheets": [{"cols": 1, "rows": 1, "cells": [{"col": 0, "row": 0, "text": ")") +
                  QByteArray(34000, 'x') + R"("}]}]})";
    DocumentResult d = documentFromJson(json);
    // Fatal, because an accepted document has no error text worth comparing.
    ASSERT_FALSE(d.ok());
    // Only a part of the message has to match, and a failure prints the whole of it.
    EXPECT_NE(d.error.indexOf(QString::fromUtf8(b.expect)), -1) << d.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, BadJsonTest, ::testing::ValuesIn(kBad),
                         [](const ::testing::TestParamInfo<BadJson>& i) {
                             return std::string(i.param.name);
                         });

} // namespace

TEST(RoundTripExtra, LeadingByteOrderMarksAndNulsInTextsSurvive)
{
    Document d;
    // The reference points into d.sheets, so no further sheet may be added while it is in use.
    Sheet& sh = d.sheets.emplace_back();
    sh.cols = 4;
    sh.rows = 1;
    // A UTF-8 decoder may take a leading U+FEFF for a byte order mark and drop it. Here it is part
    // of the name and has to stay.
    sh.name = QString(QChar(0xFEFF)) + QStringLiteral("名");
    // The text is this one character, so dropping it would leave the cell with an empty text.
    sh.cells.push_back(Cell{0, 0, QString(QChar(0xFEFF)), {}, 0, 0, false});
    // With two in a row, losing just the first would still leave a text that starts with U+FEFF;
    // the comparison of the whole model catches that as well.
    sh.cells.push_back(
        Cell{1, 0, QString(2, QChar(0xFEFF)) + QStringLiteral("x"), {}, 0, 0, false});
    // A NUL at both ends: code that goes through a C string would cut the text to nothing.
    sh.cells.push_back(
        Cell{2, 0, QString(QChar(0)) + QStringLiteral("a") + QChar(0), {}, 0, 0, false});
    // In a UTF-16 literal the three escapes are three separate characters, U+00EF, U+00BB and
    // U+00BF, that merely look like the bytes of a mark. They are followed by the line and
    // paragraph separators and a character that needs a surrogate pair.
    sh.cells.push_back(
        Cell{3,
             0,
             QStringLiteral("\xEF\xBB\xBF") + QStringLiteral("\u2028\u2029\U0001F600"),
             {},
             0,
             0,
             false});
    // Both formats start from the same model, so each has to keep these characters on its own.
    DocumentResult b = readDocument(writeDocument(d));
    ASSERT_TRUE(b.ok()) << b.error.toStdString();
    EXPECT_TRUE(*b == d);
    DocumentResult j = documentFromJson(documentToJson(d));
    ASSERT_TRUE(j.ok()) << j.error.toStdString();
    // The JSON is printed on failure, since the characters that differ are mostly invisible in the
    // model.
    EXPECT_TRUE(*j == d) << documentToJson(d).toStdString();
}
