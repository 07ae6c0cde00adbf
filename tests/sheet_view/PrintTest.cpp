// Printing to PDF, checked with poppler's tools: texts, borders, page counts,
// overlay mode, print-hide, fonts and where the files go.
#include "PageLayout.h"
#include "PdfChecks.h"
#include "PrintToPdf.h"
#include "SheetFixtures.h"
#include "SheetPrinter.h"
#include "TCell.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The probe rectangles below are given in these pixels, so a page image rendered at another
// resolution would be probed in the wrong places.
constexpr int kRenderDpi =
    static_cast<int>(zksheet::kDocumentDpi); // one document pixel per image pixel

// A form: a title of input type 5, values, a filled cell and an empty cell
// with thick borders at (1, 2). Margins 10 mm so positions are known.
zksheet::Document form()
{
    zksheet::Document doc;
    zksheet::Style boxed;
    // The boxed cell stays empty, so dark pixels around it can only come from its borders.
    boxed.left = boxed.top = boxed.right = boxed.bottom = zksheet::Border{3, 0xFF000000u};
    const uint32_t box = fixtures::addStyle(doc, boxed);
    zksheet::Style green;
    green.fillColor = 0xFF00A000u;
    const uint32_t fill = fixtures::addStyle(doc, green);
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("Form"), 5, 6);
    // Must agree with kMarginPx, from which the probes are computed.
    s.page.marginLeft = s.page.marginTop = s.page.marginRight = s.page.marginBottom = 10;
    fixtures::put(s, 0, 0, QStringLiteral("FormTitle"), 0, 5);
    fixtures::put(s, 0, 1, QStringLiteral("Value42"));
    fixtures::put(s, 3, 1, QStringLiteral("Filled"), fill);
    fixtures::put(s, 1, 2, QString(), box);
    fixtures::put(s, 0, 4, QStringLiteral("Label5b"), 0, 5);
    fixtures::put(s, 2, 4, QStringLiteral("Value77"));
    s.invalidateCaches();
    return doc;
}

constexpr double kMarginPx = 10 / 25.4 * 96;
// Around the left border of (1, 2).
const QRect kBorderProbe(int(kMarginPx + 64) - 2, int(kMarginPx + 40) + 5, 5, 10);
// Inside the filled cell (3, 1).
const QRect kFillProbe(int(kMarginPx + 3 * 64) + 20, int(kMarginPx + 20) + 6, 20, 8);

// One matching pixel is enough, so text drawn over the fill does no harm. The fill has green 160
// with red and blue 0; white paper fails on red and blue, black text on green. QRect's right and
// bottom are the last pixels inside, hence the <=.
bool hasGreen(const QImage& img, const QRect& r)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.green() > 120 && c.red() < 80 && c.blue() < 80)
                return true;
        }
    return false;
}

struct Printed
{
    QString text;
    QImage page;
};

// The text comes from the whole file but the image from page 1 only, so the probes suit one-page
// forms.
Printed inspect(const QString& pdf)
{
    return Printed{zktest::PdfText(pdf), zktest::PdfPageImage(pdf, 1, kRenderDpi)};
}

// The windows' overlay routine on a control: parameters, then print-hide of
// every input-type-5 cell.
void overlayOn(TCell& cell, bool on)
{
    // The first parameter takes the borders off: the boxed cell is not of input type 5, and
    // print-hide leaves borders in place anyway. The loop then removes the form text. Switching
    // off puts back both, and clears print-hide on every type 5 cell, whoever set it.
    cell.PrintPara(on ? 0 : 1, 1, 0, 0);
    for (int c = 0; c < cell.GetCols(0); ++c)
        for (int r = 0; r < cell.GetRows(0); ++r)
            if (cell.GetCellInput(c, r, 0) == 5)
                cell.SetCellPrintHide(c, r, 0, on ? 1 : 0);
}

TEST(Print, OverlayLeavesFormTextAndBordersOffAndKeepsTheRest)
{
    QTemporaryDir dir;
    // The control loads the same form from its serialised bytes, so the headless and control cases
    // can share one set of expectations.
    const zksheet::Document doc = form();
    TCell cell;
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(doc)), 1);

    struct Case
    {
        const char* what;
        std::function<bool(const QString&)> print;
        bool overlay;
        // True unless a case says otherwise; only the print without colours drops the fill.
        bool fills = true;
    };
    // The order matters for the last two cases. They share one control, and the final normal print
    // shows that switching overlay off brings back the form text and the borders.
    const Case cases[] = {
        {"headless normal",
         [&](const QString& f) {
             return zksheet::render::printSheetToPdf(doc, 0, f, zksheet::PrintParams{}, false);
         },
         false},
        {"headless overlay",
         [&](const QString& f) {
             return zksheet::render::printSheetToPdf(doc, 0, f, zksheet::PrintParams{}, true);
         },
         true},
        {"headless without colours",
         [&](const QString& f) {
             // With the second parameter at 0 the fill goes but the borders stay, so this case
             // still expects a dark border.
             return zksheet::render::printSheetToPdf(doc, 0, f, zksheet::PrintParams{1, 0, 0, 0},
                                                     false);
         },
         false, false},
        {"control overlay",
         [&](const QString& f) {
             overlayOn(cell, true);
             cell.SetPdfOutput(f);
             cell.PrintSheet(0, 0);
             // Restored before the result is returned, so that the next case starts from a normal
             // control even if this print failed.
             overlayOn(cell, false);
             return cell.lastPdfFile() == f;
         },
         true},
        {"control after overlay",
         [&](const QString& f) {
             cell.SetPdfOutput(f);
             cell.PrintSheet(0, 0);
             return cell.lastPdfFile() == f;
         },
         false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString pdf = dir.filePath(QStringLiteral("p%1.pdf").arg(++n));
        ASSERT_TRUE(c.print(pdf)) << c.what;
        const Printed p = inspect(pdf);
        // Without text or an image the checks for things that must be absent would pass for the
        // wrong reason, so the test stops here.
        ASSERT_FALSE(p.text.isEmpty()) << c.what;
        ASSERT_FALSE(p.page.isNull()) << c.what;
        EXPECT_TRUE(p.text.contains(QStringLiteral("Value42"))) << c.what;
        EXPECT_TRUE(p.text.contains(QStringLiteral("Value77"))) << c.what;
        EXPECT_TRUE(p.text.contains(QStringLiteral("Filled"))) << c.what;
        EXPECT_EQ(hasGreen(p.page, kFillProbe), c.fills) << c.what;
        EXPECT_EQ(p.text.contains(QStringLiteral("FormTitle")), !c.overlay) << c.what;
        EXPECT_EQ(p.text.contains(QStringLiteral("Label5b")), !c.overlay) << c.what;
        // Two thresholds leave a gap on purpose. Above 200 nothing was drawn and below 100 there
        // is a solid line; a faint 150 fails in either mode.
        const int border = fixtures::darkest(p.page, kBorderProbe);
        EXPECT_EQ(border > 200, c.overlay) << c.what << " darkest " << border;
        EXPECT_EQ(border < 100, !c.overlay) << c.what << " darkest " << border;
    }
}

TEST(Print, PrintHiddenCellsLoseTextAndFill)
{
    QTemporaryDir dir;
    TCell cell;
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(form())), 1);
    // Hides the one filled cell of sheet 0 after loading. The title, though of input type 5, must
    // still print, since a normal print hides only what is marked.
    cell.SetCellPrintHide(3, 1, 0, 1);
    cell.SetPdfOutput(dir.filePath(QStringLiteral("hidden.pdf")));
    cell.PrintSheet(0, 0);
    const Printed p = inspect(dir.filePath(QStringLiteral("hidden.pdf")));
    ASSERT_FALSE(p.page.isNull());
    EXPECT_FALSE(p.text.contains(QStringLiteral("Filled")));
    EXPECT_FALSE(hasGreen(p.page, kFillProbe));
    EXPECT_TRUE(p.text.contains(QStringLiteral("FormTitle")));
    EXPECT_LT(fixtures::darkest(p.page, kBorderProbe), 100); // borders stay
}

TEST(Print, PageCountFollowsThePlanAndParametersAddFooterAndLabels)
{
    zksheet::Document doc;
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("Long"), 5, 150);
    for (int r = 0; r < 150; ++r)
        for (int c = 0; c < 5; ++c)
            fixtures::put(s, c, r, QStringLiteral("r%1c%2").arg(r).arg(c));
    s.invalidateCaches();
    // The paintable area in inches times 96 gives document pixels, the unit in which the planner
    // takes its page size.
    const QSizeF area =
        zksheet::render::pageLayoutFor(s.page).paintRect(QPageLayout::Inch).size() * 96.0;

    QTemporaryDir dir;
    // The two runs differ only in the last two parameters, which change together, so p3 alone
    // tells below whether footer and labels are expected. It also keeps the file names apart.
    for (const zksheet::PrintParams params :
         {zksheet::PrintParams{1, 1, 0, 0}, zksheet::PrintParams{1, 1, 1, 1}}) {
        // The plan gets the very parameters of the job, so the page count expected is the one for
        // that run and not a fixed number.
        const int expected = zksheet::render::planPages(doc, s, area, params).pageCount();
        ASSERT_GT(expected, 2);
        const QString pdf = dir.filePath(QStringLiteral("long%1.pdf").arg(params.p3));
        ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, params, false));
        EXPECT_EQ(zktest::PdfPages(pdf), expected);
        const QString text = zktest::PdfText(pdf);
        // Labels are looked up as whole words. A plain search for E or 150 could be satisfied by
        // part of some other text, while the cells here read like r149c4 and never equal a label.
        const QStringList tokens = text.split(QRegularExpression(QStringLiteral("\\s+")));
        const bool extras = params.p3 != 0;
        const QRegularExpression footer(
            QStringLiteral("第\\s*1\\s*页\\s*共\\s*%1\\s*页").arg(expected));
        EXPECT_EQ(text.contains(footer), extras);
        EXPECT_EQ(tokens.contains(QStringLiteral("E")), extras);   // column label E
        EXPECT_EQ(tokens.contains(QStringLiteral("150")), extras); // last row label
        // Every row on exactly one page: no row lost or repeated at a break.
        for (int r = 0; r < 150; r += 7)
            EXPECT_EQ(text.count(QStringLiteral("r%1c4").arg(r)), 1) << r;
    }
}

TEST(Print, ChineseTextAndAMissingFontFallBack)
{
    zksheet::Document doc;
    zksheet::Style missing;
    // Only the second cell asks for this family. The first keeps the default style, so a failure
    // shows whether fallback or Chinese text in general is at fault.
    missing.fontFamily = QStringLiteral("NoSuchFontFamilyZk");
    const uint32_t st = fixtures::addStyle(doc, missing);
    zksheet::Sheet& s = fixtures::addSheet(doc, QStringLiteral("中文"), 3, 3);
    s.setColWidth(0, 200);
    fixtures::put(s, 0, 0, QStringLiteral("组卷浏览器"));
    fixtures::put(s, 0, 1, QStringLiteral("备用字体 fallback"), st);
    s.invalidateCaches();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("cjk.pdf"));
    ASSERT_TRUE(zksheet::render::printSheetToPdf(doc, 0, pdf, zksheet::PrintParams{}, false));
    const QString text = zktest::PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("组卷浏览器"))) << text.toStdString();
    // The hanzi and the Latin word are looked for separately, so the space between them in the
    // extracted text does not matter.
    EXPECT_TRUE(text.contains(QStringLiteral("备用字体"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("fallback")));
}

TEST(Print, HeadlessExportOfAllSheetsAndItsErrors)
{
    const zksheet::Document doc = fixtures::twoSheets();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
    // A copy is changed, so the error cases below still work on the plain two-sheet document.
    zksheet::Document mixed = doc;
    mixed.sheets[1].page.landscape = true;
    mixed.sheets[1].page.paper = zksheet::Paper::A5;
    // An empty list of sheets stands for all of them, here two sheets of one page each.
    ASSERT_TRUE(zksheet::render::printSheetsToPdf(mixed, {}, pdf, false));
    EXPECT_EQ(zktest::PdfPages(pdf), 2);
    // Each sheet on its own paper: A4 portrait, then A5 landscape.
    const QList<QSizeF> sizes = zktest::PdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 2);
    EXPECT_NEAR(sizes[0].width(), 595, 1);
    EXPECT_NEAR(sizes[0].height(), 842, 1);
    // A5 on its side is 210 by 148 mm, as wide as upright A4. The widths are therefore equal and
    // only the height, 420 against 842, tells the papers apart.
    EXPECT_NEAR(sizes[1].width(), 595, 1);
    EXPECT_NEAR(sizes[1].height(), 420, 1);
    const QString text = zktest::PdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("a1")));
    EXPECT_TRUE(text.contains(QStringLiteral("c3")));

    QString error;
    // Sheet 0 is valid and comes first, but index 2 does not exist in a document of two sheets.
    // The whole job must fail and leave no file, not one with the first sheet in it.
    EXPECT_FALSE(zksheet::render::printSheetsToPdf(
        doc, {0, 2}, dir.filePath(QStringLiteral("x.pdf")), false, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
    // Cleared before each attempt, otherwise the message of the previous failure would satisfy the
    // next check.
    error.clear();
    EXPECT_FALSE(zksheet::render::printSheetToPdf(doc, 0,
                                                  dir.filePath(QStringLiteral("no/such/dir/x.pdf")),
                                                  zksheet::PrintParams{}, false, &error));
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    // A document without sheets is an error as well. The target is the file of the first export,
    // so its existence says nothing here and is not checked.
    EXPECT_FALSE(zksheet::render::printSheetsToPdf(zksheet::Document{}, {}, pdf, false, &error));
    EXPECT_FALSE(error.isEmpty());
}

// Documents at the limits: shown, moved through and printed without harm.
TEST(Print, DocumentsAtTheLimits)
{
    using zksheet::kMaxCols;
    using zksheet::kMaxRows;
    struct Case
    {
        const char* what;
        std::function<void(zksheet::Document&)> make;
        // The exact page count, or -1 where it is enough that at least one page comes out.
        int pages;
    };
    const Case cases[] = {
        {"no cells", [](zksheet::Document& d) { fixtures::addSheet(d, QStringLiteral("e"), 0, 0); },
         1},
        {"huge and sparse",
         [](zksheet::Document& d) {
             auto& s = fixtures::addSheet(d, QStringLiteral("h"), kMaxCols, kMaxRows);
             fixtures::put(s, 0, 0, QStringLiteral("a"));
             // The last valid position is one below each limit. Just two pages are expected for
             // the two far corners, so the empty pages between them must not be printed.
             fixtures::put(s, kMaxCols - 1, kMaxRows - 1, QStringLiteral("z"));
         },
         2},
        {"one merge over everything",
         [](zksheet::Document& d) {
             auto& s = fixtures::addSheet(d, QStringLiteral("m"), kMaxCols, kMaxRows);
             fixtures::put(s, 0, 0, QStringLiteral("all"));
             s.merges.push_back(zksheet::Merge{0, 0, kMaxCols, kMaxRows});
         },
         1},
        {"hidden columns and rows, largest font",
         [](zksheet::Document& d) {
             zksheet::Style big;
             big.fontSize = zksheet::kMaxFontSize;
             const uint32_t st = fixtures::addStyle(d, big);
             auto& s = fixtures::addSheet(d, QStringLiteral("b"), 4, 4);
             // A width or height of 0 hides the column or row. One text lies in both the hidden
             // column and the hidden row, the other in the hidden column but a visible row;
             // neither may reach the PDF.
             s.setColWidth(1, 0);
             s.setRowHeight(1, 0);
             s.setColWidth(2, zksheet::kMaxColWidth);
             fixtures::put(s, 1, 1, QStringLiteral("hidden"));
             fixtures::put(s, 1, 0, QStringLiteral("hidden column"));
             fixtures::put(s, 2, 2, QStringLiteral("大"), st);
         },
         -1},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        zksheet::Document doc;
        c.make(doc);
        // The cases change merges, sizes and cells directly, so the caches are reset once all of
        // that is done and before the document is written.
        for (auto& s : doc.sheets)
            s.invalidateCaches();
        TCell cell;
        cell.resize(500, 400);
        ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(doc)), 1) << c.what;
        QImage img(cell.size(), QImage::Format_ARGB32);
        // The images are not compared; the drawing only has to finish, first at the start of the
        // sheet and later from its far end at a quarter of the size, where many more cells come
        // into view.
        cell.render(&img);
        QTest::keyClick(&cell, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(&cell, Qt::Key_PageDown);
        cell.setZoom(0.25);
        cell.render(&img);
        const QString pdf = dir.filePath(QString::fromLatin1(c.what) + QStringLiteral(".pdf"));
        cell.SetPdfOutput(pdf);
        cell.PrintSheet(0, 0);
        // Stops the case if printing failed, since the checks below would otherwise read a file
        // that is not there.
        ASSERT_EQ(cell.lastPdfFile(), pdf) << c.what;
        EXPECT_FALSE(zktest::PdfText(pdf).contains(QStringLiteral("hidden"))) << c.what;
        if (c.pages > 0) {
            EXPECT_EQ(zktest::PdfPages(pdf), c.pages) << c.what;
        } else {
            EXPECT_GE(zktest::PdfPages(pdf), 1) << c.what;
        }
    }
}

TEST(Print, AFailedJobSaysSoAndLeavesNoFile)
{
    QTemporaryDir dir;
    // Neither folder exists, so the file cannot be created. The failure must show in three places:
    // no last file, nothing on disk, and a notice to the user.
    const QString pdf = dir.filePath(QStringLiteral("missing/folder/out.pdf"));
    TCell cell;
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(form())), 1);
    cell.SetPdfOutput(pdf);
    cell.PrintSheet(0, 0);
    EXPECT_TRUE(cell.lastPdfFile().isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(cell.noticeText().startsWith(QStringLiteral("Printing failed:")))
        << cell.noticeText().toStdString();
}

// PrintSheet(1, …) asks first: a cancelled dialog prints nothing, an
// accepted one prints the job.
TEST(Print, AskingFirstAndCancelling)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("asked.pdf"));
    TCell cell;
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(form())), 1);
    cell.SetPdfOutput(pdf);
    // Call this before PrintSheet. The modal dialog blocks the caller in its own event loop, and
    // the queued timer fires there, finds the dialog and answers it. Called afterwards, nobody
    // would close the dialog.
    auto answer = [](bool accept) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            accept ? dialog->accept() : dialog->reject();
        });
    };
    // Cancelling comes first while no file exists yet; after an accepted job the missing file
    // could no longer prove anything.
    answer(false);
    cell.PrintSheet(1, 0);
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(cell.lastPdfFile().isEmpty());
    answer(true);
    cell.PrintSheet(1, 0);
    EXPECT_EQ(zktest::PdfPages(pdf), 1);
    EXPECT_TRUE(zktest::PdfText(pdf).contains(QStringLiteral("Value42")));
    // Accepting the dialog unchanged must keep the form's upright page.
    const QSizeF portrait = zktest::PdfPageSize(pdf);
    EXPECT_LT(portrait.width(), portrait.height());
}

// Without a system printer the control's own page set-up dialog is used; its
// choice applies to the sheet's later jobs.
TEST(Print, PageSetupChoiceAppliesToTheSheet)
{
    // The system's dialog need not have the orientation box that the test looks up by name.
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this system has a printer: the system's dialog is used";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("setup.pdf"));
    TCell cell;
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(form())), 1);
    cell.SetPdfOutput(pdf);
    // The rejected round comes first. Both rounds pick the second orientation, but only the
    // accepted one may turn the page; an accepted choice stays with the sheet and would spoil a
    // rejected round after it.
    for (const bool accept : {false, true}) {
        QTimer::singleShot(0, [accept] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* orientation = dialog->findChild<QComboBox*>(QStringLiteral("orientation"));
            ASSERT_NE(orientation, nullptr);
            orientation->setCurrentIndex(1);
            accept ? dialog->accept() : dialog->reject();
        });
        // Blocks until the timer queued above has answered the dialog, so the print below already
        // uses the outcome.
        cell.PrintPageSetup();
        cell.PrintSheet(0, 0);
        const QSizeF size = zktest::PdfPageSize(pdf);
        // Wider than high means landscape, which must be true exactly when the dialog was
        // accepted.
        EXPECT_EQ(size.width() > size.height(), accept) << accept;
    }
    // Another sheet, or another document, keeps its own set-up.
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(form())), 1);
    // Reading the document again drops the choice made for the earlier one, so the page is upright
    // once more.
    cell.PrintSheet(0, 0);
    const QSizeF size = zktest::PdfPageSize(pdf);
    EXPECT_LT(size.width(), size.height());
}

// Without a printer every job becomes a new PDF in the user's documents
// folder; a folder given to SetPdfOutput gets the same unique names.
TEST(Print, JobsWithoutAPrinterGoToUniquePdfFiles)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this system has a printer";
    QTemporaryDir docs;
    const QByteArray old = qgetenv("XDG_DOCUMENTS_DIR");
    // Sends the documents folder to a temporary one, so the test leaves nothing in the user's own.
    // It must be set before the first job and is put back after the last one that relies on it.
    qputenv("XDG_DOCUMENTS_DIR", docs.path().toUtf8());
    TCell cell;
    ASSERT_EQ(cell.ReadFromBuffer(zksheet::writeDocument(fixtures::twoSheets())), 1);
    // The same sheet twice, which would collide without unique names, then the other sheet. The
    // path is read after each job because the next one replaces it.
    cell.PrintSheet(0, 0);
    const QString first = cell.lastPdfFile();
    cell.PrintSheet(0, 0);
    const QString second = cell.lastPdfFile();
    cell.PrintSheet(0, 1);
    const QString third = cell.lastPdfFile();
    qputenv("XDG_DOCUMENTS_DIR", old);

    const QDir folder(docs.filePath(QStringLiteral("zkviewer-prints")));
    EXPECT_EQ(folder.entryList(QDir::Files).size(), 3);
    for (const QString& f : {first, second, third}) {
        EXPECT_TRUE(f.startsWith(folder.path())) << f.toStdString();
        EXPECT_EQ(zktest::PdfPages(f), 1) << f.toStdString();
    }
    EXPECT_NE(first, second);
    // The file name carries the name of the printed sheet, and the notice below tells the user the
    // full path of the latest file.
    EXPECT_TRUE(QFileInfo(third).fileName().contains(QStringLiteral("Second")));
    EXPECT_TRUE(cell.noticeText().contains(third));

    QTemporaryDir out;
    // Here the output is an existing folder and not a file name. Two equal jobs must then give two
    // files, whereas a file path, as in the tests above, is written to exactly as given.
    cell.SetPdfOutput(out.path());
    cell.PrintSheet(0, 0);
    cell.PrintSheet(0, 0);
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 2);
}

} // namespace
