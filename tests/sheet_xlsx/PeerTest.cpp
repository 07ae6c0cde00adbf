// Peer check: LibreOffice converts the same workbooks to CSV with the cells
// as shown, and our texts must agree cell for cell. The workbooks are made
// by peer_workbook.py (python3-openpyxl) from the table below. Skipped, with
// a message, where LibreOffice or openpyxl is missing.
//
// The table holds what both spreadsheet families show alike. Left out on
// purpose: General beyond 11 characters (LibreOffice shows up to 15 digits
// where Excel and WPS show 0.333333333), serials before 1 March 1900 (the
// phantom 29 February does not exist in LibreOffice), three-digit exponents.
//
// The export's peer check: LibreOffice opens a workbook we wrote, and its
// CSV of every sheet, cells as shown, gives the document's texts.
#include "ExportSamples.h"
#include "XlsxExport.h"
#include "XlsxImport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// One row of the table below, which is also one line of the TSV handed to the script and one row
// of the workbook. The value stays text for every kind, so it reaches the script exactly as
// written here. Neither the code nor the value may hold a tab or a line break, because those
// separate the fields and the rows of the TSV.
struct PeerCase
{
    const char* code;
    char kind; // 'n' number, 's' string, 'b' boolean
    const char* value;
};

const PeerCase kCases[] = {
    {"General", 'n', "0"},
    {"General", 'n', "1234.5"},
    {"General", 'n', "-0.25"},
    {"General", 'n', "12345678901"},
    {"General", 'n', "0.1"},
    {"General", 'n', "1E-10"},
    {"General", 's', "文本 text"},
    {"General", 'b', "1"},
    {"General", 'b', "0"},
    {"0", 'n', "2.5"},
    {"0", 'n', "-2.5"},
    {"0.00", 'n', "1.005"},
    {"0.00", 'n', "2.675"},
    {"0.00", 'n', "-0.001"},
    {"0.000", 'n', "3.14159"},
    {"#.##", 'n', "5.5"},
    {"000", 'n', "7"},
    {"#,##0", 'n', "1234567"},
    {"#,##0", 'n', "-1234567.5"},
    {"#,##0.00", 'n', "1234.5"},
    {"#,##0.00", 'n', "0.5"},
    {"#,", 'n', "1234567"},
    {"0.0,,\"M\"", 'n', "1234567"},
    {"0%", 'n', "0.5"},
    {"0.00%", 'n', "0.12345"},
    {"0.00E+00", 'n', "12345"},
    {"0.00E+00", 'n', "0.00012345"},
    {"##0.0E+0", 'n', "12345"},
    {"# ?/?", 'n', "1.25"},
    {"# ?\?/?\?", 'n', "0.5"},
    {"?/?", 'n', "0.5"},
    {"# ?/4", 'n', "3.75"},
    {"#,##0 ;(#,##0)", 'n', "1234"},
    {"#,##0 ;(#,##0)", 'n', "-1234"},
    {"#,##0.00;[Red](#,##0.00)", 'n', "-1234.5"},
    {"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", 'n', "0"},
    {"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", 'n', "1234"},
    {"\"pos \"0;\"neg \"0;\"zero\"", 'n', "5"},
    {"\"pos \"0;\"neg \"0;\"zero\"", 'n', "-5"},
    {"\"pos \"0;\"neg \"0;\"zero\"", 'n', "0"},
    {"\"pos \"0;\"neg \"0;\"zero\";\"t:\"@", 's', "txt"},
    {"[>50]\"big\";\"small\"", 'n', "100"},
    {"[>50]\"big\";\"small\"", 'n', "10"},
    {"#,##0.00\"元\"", 'n', "1234.5"},
    {"[$$-409]#,##0.00", 'n', "12.5"},
    {"@", 's', "as text"},
    {"yyyy-mm-dd", 'n', "45000"},
    {"yyyy-mm-dd", 'n', "61"},
    {"yyyy-mm-dd hh:mm:ss", 'n', "45000.999999"},
    {"mm-dd-yy", 'n', "45000.75"},
    {"m/d/yy h:mm", 'n', "45000.75"},
    {"d-mmm-yy", 'n', "45000"},
    {"d-mmm", 'n', "45000"},
    {"mmm-yy", 'n', "45000"},
    {"dddd mmmm d", 'n', "45000"},
    {"ddd, d mmm yyyy", 'n', "36526"},
    {"h:mm AM/PM", 'n', "45000.75"},
    {"h:mm:ss AM/PM", 'n', "0.25"},
    {"h:mm", 'n', "0.999"},
    {"h:mm:ss", 'n', "0.5000115741"},
    {"[h]:mm:ss", 'n', "1.5"},
    {"[mm]:ss", 'n', "0.0625"},
    {"mm:ss.0", 'n', "45000.123456"},
    {"yyyy\"年\"m\"月\"d\"日\"", 'n', "45000.5"},
    {"[$-804]yyyy\"年\"m\"月\"d\"日\" aaaa", 'n', "45000"},
    {"yyyy/m/d", 'n', "2957003"},
};

QString findProgram(const char* name)
{
    // The result is empty when no such program is on the PATH, which the caller turns into a skip.
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Fields of one CSV line (quotes doubled inside quoted fields).
QStringList csvFields(const QString& line)
{
    // A scan with one state, inside or outside quotes. The input "a ""b""",c gives two fields, a
    // "b" and c. Callers split the file at line breaks first, so a quoted field must not contain
    // one.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // The look-ahead has to come before the test for a closing quote, or the first half of
            // a doubled quote would end the field. The extra step past the second quote keeps it
            // from being looked at again.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                cur += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cur += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            // Commas count as separators only outside quotes, so 1,234.50 arrives quoted and stays
            // one field.
            out.append(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field has no comma after it, so it is added here. An empty line therefore gives one
    // empty field, not an empty list.
    out.append(cur);
    return out;
}

// The parameter tells whether the workbook uses the 1904 date system.
class PeerTest : public ::testing::TestWithParam<bool>
{
};

// Both sides start from one file: the table goes through the script into peer.xlsx, which
// LibreOffice converts to CSV and our importer reads directly. The expected texts are thus
// LibreOffice's, and none are written down here.
TEST_P(PeerTest, LibreOfficeShowsTheSameTexts)
{
    const bool date1904 = GetParam();
    const QString soffice = findProgram("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: peer check skipped";
    QProcess probe;
    // The script below runs with this same interpreter path, so what the probe finds about
    // openpyxl holds for it too.
    probe.start(QStringLiteral("/usr/bin/python3"),
                {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    // The wait also fails when the interpreter cannot be started, so a missing python3 ends in the
    // same skip as a missing module.
    if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed: peer check skipped";

    // Holds the table, the workbook, the LibreOffice profile and the CSV, and removes them all
    // when the test ends, on a failed assertion as well.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile tsv(dir.filePath(QStringLiteral("cases.tsv")));
    ASSERT_TRUE(tsv.open(QIODevice::WriteOnly));
    for (const PeerCase& c : kCases)
        tsv.write(QByteArray(c.code) + '\t' + c.kind + '\t' + c.value + '\n');
    // Closing flushes the buffered lines to disk; the script is another process and would
    // otherwise find a short or empty table.
    tsv.close();
    const QString book = dir.filePath(QStringLiteral("peer.xlsx"));
    QProcess make;
    QStringList args{QStringLiteral(ZK_PEER_SCRIPT), tsv.fileName(), book};
    // The script gets a third argument only for the 1904 run. The serial numbers in the table stay
    // the same, so the date cases show other days there, on both sides alike.
    if (date1904)
        args << QStringLiteral("1904");
    make.start(QStringLiteral("/usr/bin/python3"), args);
    ASSERT_TRUE(make.waitForFinished(120000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();

    // Cells as shown (token 9), UTF-8 (76), with a private profile so that
    // a running LibreOffice is not disturbed.
    QProcess lo;
    // In the filter options, 44 and 34 are the character codes of the comma and the double quote,
    // the two characters csvFields() parses by. The output takes the workbook's base name, hence
    // peer.csv in the out directory.
    lo.start(
        soffice,
        {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true"),
         QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), book});
    ASSERT_TRUE(lo.waitForFinished(300000));
    QFile csv(dir.filePath(QStringLiteral("out/peer.csv")));
    // A conversion that wrote no file shows up here, together with what LibreOffice printed as
    // errors.
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << lo.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));

    QFile in(book);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const auto r = zksheet::documentFromXlsx(in.readAll());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const zksheet::Sheet& sheet = r->document.sheets[0];
    for (size_t i = 0; i < std::size(kCases); ++i) {
        // Stops at the first missing line, since indexing the list past its end is not allowed.
        ASSERT_LT(qsizetype(i), lines.size());
        const QString theirs = csvFields(lines[qsizetype(i)]).value(0);
        // A cell we did not store counts as an empty text, just as an empty field does in the CSV.
        const zksheet::Cell* cell = sheet.cellAt(0, int(i));
        const QString ours = cell ? cell->text : QString();
        EXPECT_EQ(ours.toStdString(), theirs.toStdString())
            << "format " << kCases[i].code << ", value " << kCases[i].value
            << (date1904 ? " (1904)" : "");
    }
}

// Runs the whole table twice, once in each date system.
INSTANTIATE_TEST_SUITE_P(DateSystems, PeerTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // suffixes.
                             return p.param ? std::string("From1904") : std::string("From1900");
                         });

using namespace zksheet;

// Sheets beside the sample: a merged title, texts that look like formulas
// and quotes, CJK and emoji, an empty name and an empty first row.
const char* const kMoreSheets = R"json({"sheets": [
    {"name": "表二 [merged]", "cols": 3, "rows": 3, "cells": [
      {"col": 0, "row": 0, "text": "合并标题"},
      {"col": 0, "row": 1, "text": "=1+1"},
      {"col": 1, "row": 1, "text": "中文 😀 emoji"},
      {"col": 2, "row": 2, "text": "'quoted'"}],
     "merges": [{"col": 0, "row": 0, "cols": 3, "rows": 1}]},
    {"name": "", "cols": 1, "rows": 2, "cells": [
      {"col": 0, "row": 1, "text": "after an empty row"}]}]})json";

// Here the document is the reference: its texts go through our writer and LibreOffice and must
// come back unchanged.
TEST(ExportPeer, LibreOfficeShowsTheDocumentsTexts)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: peer check skipped";
    DocumentResult doc = documentFromJson(QByteArray(exportsamples::kTextsAndNumbers));
    const DocumentResult more = documentFromJson(QByteArray(kMoreSheets));
    ASSERT_TRUE(doc.ok() && more.ok()) << doc.error.toStdString() << more.error.toStdString();
    // Only the sheets are taken over, not the second document's style table. kMoreSheets sets no
    // styles, and the check below looks at texts alone.
    doc->sheets.insert(doc->sheets.end(), more->sheets.begin(), more->sheets.end());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString book = dir.filePath(QStringLiteral("book.xlsx"));
    const auto written = writeXlsxFile(*doc, book);
    ASSERT_TRUE(written.ok()) << written.error.toStdString();

    // Every sheet (token 12: -1), cells as shown (token 9), UTF-8, with a
    // private profile so that a running LibreOffice is not disturbed.
    QProcess lo;
    // With all sheets asked for, LibreOffice writes one file per sheet, named after the workbook
    // and the sheet, as in book-Name.csv.
    lo.start(
        soffice,
        {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,"
                        "false,-1"),
         QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), book});
    ASSERT_TRUE(lo.waitForFinished(300000));

    // The CSV files carry the names written into the workbook, which need not be those in the
    // document: one sheet here has an empty name and another has brackets, which spreadsheets do
    // not allow.
    const QStringList names = xlsx::workbookSheetNames(*doc);
    for (size_t s = 0; s < doc->sheets.size(); ++s) {
        const Sheet& sheet = doc->sheets[s];
        SCOPED_TRACE(names[qsizetype(s)].toStdString());
        QFile csv(dir.filePath(QStringLiteral("out/book-%1.csv").arg(names[qsizetype(s)])));
        ASSERT_TRUE(csv.open(QIODevice::ReadOnly))
            << csv.fileName().toStdString() << ": " << lo.readAllStandardError().toStdString();
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'));
        for (int r = 0; r < sheet.rows; ++r) {
            // A line or field beyond the end reads as empty through value(), so empty rows and
            // columns that the CSV leaves off at the end still compare equal.
            const QStringList fields = csvFields(lines.value(r));
            for (int c = 0; c < sheet.cols; ++c) {
                const Cell* cell = sheet.cellAt(c, r);
                const Merge* m = sheet.mergeAt(c, r);
                QString want;
                // Only the top left cell of a merge shows its text. For the merge over A1:C1 in
                // kMoreSheets, column 0 must give the title and columns 1 and 2 must be empty. A
                // cell with a number but no text is expected with up to 15 significant digits, so
                // 0.1 is awaited as 0.1.
                if (cell && (!m || (m->col == c && m->row == r)))
                    want = cell->text.isEmpty() && cell->number
                               ? QString::number(*cell->number, 'g', 15)
                               : cell->text;
                EXPECT_EQ(fields.value(c).toStdString(), want.toStdString())
                    << "cell " << c << "," << r;
            }
        }
    }
}

} // namespace
