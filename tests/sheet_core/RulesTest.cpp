// The JSON reader and the document rules draw each line at the same place:
// a value the reader takes is one validateDocument() keeps, and the reader's
// error names the field.
#include "SheetDocument.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

using namespace zksheet;

namespace {

// Puts one value through two separate checks, as JSON text into documentFromJson() and as a field
// set straight on a Document given to validateDocument(), and expects the same verdict from both.
// Each row of kCases carries what the two routes need: a template for the reader and a setter for
// the rules, which have to aim at the same field or the comparison means nothing. RuleTest runs
// once per row and also checks the field path in the reader's error when the value is refused.
struct RuleCase
{
    const char* name;
    // Held as a double for integer fields too, whose setters cast it back with int(v); in the name
    // cases it is a length.
    double value;
    bool valid;
    const char* json; // %1 stands for the value
    std::function<void(Document&, double)> set;
    // Compared only when valid is false, so a row with a good value may leave it empty.
    const char* path; // where the reader's error points when invalid
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase; a failure then shows the case name instead of raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os)
{
    *os << c.name;
}

const char* const kStyle = R"({"styles": [{"size": %1}], "sheets": [{}]})";

// Needs a document that already has a sheet, which the test adds before it calls any setter.
Sheet& first(Document& d)
{
    return d.sheets[0];
}

// Limits are probed from both sides where rows come in pairs: size 409 passes and 409.5 fails,
// 16384 columns pass and 16385 fail. Zero depends on the field: a default column width of 0 is
// refused, while 0 for a single column is kept because it hides that column.
const RuleCase kCases[] = {
    {"FontSizeLow", 1, true, kStyle, [](Document& d, double v) { d.styles[0].fontSize = v; },
     "styles[0].size"},
    {"FontSizeBelow", 0.5, false, kStyle, [](Document& d, double v) { d.styles[0].fontSize = v; },
     "styles[0].size"},
    {"FontSizeHigh", 409, true, kStyle, [](Document& d, double v) { d.styles[0].fontSize = v; },
     "styles[0].size"},
    {"FontSizeAbove", 409.5, false, kStyle, [](Document& d, double v) { d.styles[0].fontSize = v; },
     "styles[0].size"},
    {"DefaultColWidthZero", 0, false, R"({"sheets": [{"defaultColWidth": %1}]})",
     [](Document& d, double v) { first(d).defaultColWidth = v; }, "sheets[0].defaultColWidth"},
    {"DefaultColWidthTiny", 0.01, true, R"({"sheets": [{"defaultColWidth": %1}]})",
     [](Document& d, double v) { first(d).defaultColWidth = v; }, ""},
    {"DefaultRowHeightAbove", 10000.5, false, R"({"sheets": [{"defaultRowHeight": %1}]})",
     [](Document& d, double v) { first(d).defaultRowHeight = v; }, "sheets[0].defaultRowHeight"},
    {"ColWidthHidden", 0, true, R"({"sheets": [{"cols": 2, "colWidths": [[1, %1]]}]})",
     [](Document& d, double v) {
         // Column 1 must exist for its width to be judged, so the count matches the "cols": 2 of
         // the template.
         first(d).cols = 2;
         first(d).colWidths[1] = v;
     },
     ""},
    {"ColWidthAbove", 10001, false, R"({"sheets": [{"cols": 2, "colWidths": [[1, %1]]}]})",
     [](Document& d, double v) {
         first(d).cols = 2;
         // The 1 here is the column, but the expected path colWidths[0][1] counts JSON positions:
         // pair 0 of the list, then element 1 of that pair, the width.
         first(d).colWidths[1] = v;
     },
     "sheets[0].colWidths[0][1]"},
    {"RowHeightNegative", -1, false, R"({"sheets": [{"rows": 2, "rowHeights": [[0, %1]]}]})",
     [](Document& d, double v) {
         first(d).rows = 2;
         first(d).rowHeights[0] = v;
     },
     "sheets[0].rowHeights[0][1]"},
    {"MarginHigh", 500, true, R"({"sheets": [{"page": {"margins": {"left": %1}}}]})",
     [](Document& d, double v) { first(d).page.marginLeft = v; }, ""},
    {"MarginAbove", 500.5, false, R"({"sheets": [{"page": {"margins": {"left": %1}}}]})",
     [](Document& d, double v) { first(d).page.marginLeft = v; }, "sheets[0].page.margins.left"},
    {"ScaleLow", 10, true, R"({"sheets": [{"page": {"scale": %1}}]})",
     [](Document& d, double v) { first(d).page.scale = int(v); }, ""},
    {"ScaleAbove", 401, false, R"({"sheets": [{"page": {"scale": %1}}]})",
     [](Document& d, double v) { first(d).page.scale = int(v); }, "sheets[0].page.scale"},
    {"TitleRowsAbove", 1048577, false, R"({"sheets": [{"page": {"titleRows": %1}}]})",
     [](Document& d, double v) { first(d).page.titleRows = int(v); }, "sheets[0].page.titleRows"},
    {"ColsHigh", 16384, true, R"({"sheets": [{"cols": %1}]})",
     [](Document& d, double v) { first(d).cols = int(v); }, ""},
    {"ColsAbove", 16385, false, R"({"sheets": [{"cols": %1}]})",
     [](Document& d, double v) { first(d).cols = int(v); }, "sheets[0].cols"},
    {"RowsAbove", 1048577, false, R"({"sheets": [{"rows": %1}]})",
     [](Document& d, double v) { first(d).rows = int(v); }, "sheets[0].rows"},
    {"SheetNameAtTheLimit", 1024, true, R"({"sheets": [{"name": "%1"}]})",
     [](Document& d, double v) { first(d).name = QString(int(v), QLatin1Char('n')); }, ""},
    {"SheetNameOverTheLimit", 1025, false, R"({"sheets": [{"name": "%1"}]})",
     [](Document& d, double v) { first(d).name = QString(int(v), QLatin1Char('n')); },
     "sheets[0].name"},
};

class RuleTest : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(RuleTest, ReaderAndRulesAgree)
{
    const RuleCase& c = GetParam();
    // Texts stand for their length in the name cases.
    const bool isText = QByteArray(c.json).contains("\"%1\"");
    // Seventeen significant digits carry a double through text unchanged. With the default six,
    // 1048577 would be written as 1.04858e+06 and the reader would judge another number.
    const QString value =
        isText ? QString(int(c.value), QLatin1Char('n')) : QString::number(c.value, 'g', 17);
    const QByteArray json = QString::fromUtf8(c.json).arg(value).toUtf8();
    const DocumentResult read = documentFromJson(json);
    EXPECT_EQ(read.ok(), c.valid) << read.error.toStdString();
    if (!c.valid) {
        // The ": " closes the path, so an error at a longer path such as sheets[0].cols[0] would
        // not pass for sheets[0].cols.
        EXPECT_TRUE(read.error.startsWith(QString::fromUtf8(c.path) + QStringLiteral(": ")))
            << read.error.toStdString();
    }

    Document doc;
    // The setters index styles[0] and sheets[0], so both entries must exist before c.set() runs.
    // Everything else keeps its default, which leaves the verdict to the one field under test.
    doc.styles.emplace_back();
    doc.sheets.emplace_back();
    c.set(doc, c.value);
    const QString rule = validateDocument(doc);
    EXPECT_EQ(rule.isEmpty(), c.valid) << rule.toStdString();
}

// The case name becomes part of the test name, so names in kCases must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RuleTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
