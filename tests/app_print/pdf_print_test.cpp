// Batch printing through the real sheet control into PDF files: pages in
// tree order, and overlay output without the form text and the borders.
#include "PrintFixture.h"

#include <QDir>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <map>

using namespace apptest;
using namespace printtest;

namespace {

// A form whose first row is boxed form text, with a value below it.
FormSheet BoxedForm(const QString& name, const QString& value)
{
    FormSheet sheet{name, 4, 3, {}};
    for (int col = 0; col < 4; ++col)
        sheet.cells.push_back({col, 0, QStringLiteral("FORM%1").arg(col), 5, false, true});
    sheet.cells.push_back({1, 2, value, 0});
    return sheet;
}

// Two folders and a top-level table; one table has two sheets.
VolumeSpec PdfVolume()
{
    VolumeSpec v;
    v.nodes = {
        {1, 0, 1, 1, "一楼", 0}, {2, 1, 2, 3, "表A", 1}, {3, 0, 1, 1, "二楼", 0},
        {4, 3, 2, 3, "表B", 2},  {5, 0, 2, 3, "表C", 3},
    };
    v.objects = {
        {1, FormDocument({BoxedForm(QStringLiteral("A"), QStringLiteral("ALPHA4711"))})},
        {2, FormDocument({BoxedForm(QStringLiteral("B1"), QStringLiteral("BRAVO4712")),
                          BoxedForm(QStringLiteral("B2"), QStringLiteral("BRAVO4713"))})},
        {3, FormDocument({BoxedForm(QStringLiteral("C"), QStringLiteral("CHARLIE4714"))})},
    };
    return v;
}

class PdfBatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteVolume(volume, PdfVolume());
        std::filesystem::create_directory(out);
        v.Open(volume);
        v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
        dialog = v.Dialog();
        dialog->tbtn_check_all->click();
    }

    // The jobs' files in the order they were written.
    std::vector<std::filesystem::path> Jobs() const
    {
        std::vector<std::filesystem::path> files;
        for (const QString& name : QDir(QString::fromStdString(out.string()))
                                       .entryList({"*.pdf"}, QDir::Files, QDir::Name))
            files.push_back(out / name.toStdString());
        return files;
    }

    TempFolder tmp;
    std::filesystem::path volume = tmp / "pdf.zkv4";
    std::filesystem::path out = tmp / "out";
    PrintViewer v{true};
    std::unique_ptr<TFormPrintProject> dialog;
};

// The longest run of dark pixels along any row of the first page, at 50 dpi.
int LongestDarkRun(const std::filesystem::path& pdf, const std::filesystem::path& scratch)
{
    const QString prefix = QString::fromStdString((scratch / "page").string());
    QProcess run;
    run.start(QStringLiteral("pdftoppm"),
              {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"),
               QStringLiteral("-png"), QStringLiteral("-singlefile"),
               QString::fromStdString(pdf.string()), prefix});
    if (!run.waitForFinished(30000) || run.exitCode() != 0)
        return -1;
    const QImage page(prefix + QStringLiteral(".png"));
    int longest = 0;
    for (int y = 0; y < page.height(); ++y) {
        int runLength = 0;
        for (int x = 0; x < page.width(); ++x) {
            runLength = qGray(page.pixel(x, y)) < 128 ? runLength + 1 : 0;
            longest = std::max(longest, runLength);
        }
    }
    return longest;
}

} // namespace

TEST_F(PdfBatch, CheckedTablesPrintInTreeOrder)
{
    dialog->tbtn_print->click();
    const std::vector<std::filesystem::path> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 4u);
    const char* expected[] = {"ALPHA4711", "BRAVO4712", "BRAVO4713", "CHARLIE4714"};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].string());
        EXPECT_EQ(PdfPages(jobs[i]), 1);
        const QString text = PdfText(jobs[i]);
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected[i]))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("FORM0"))) << text.toStdString();
    }
    // Bordered form: a long line across the boxed row.
    EXPECT_GT(LongestDarkRun(jobs[0], tmp.Path()), 80);
}

TEST_F(PdfBatch, OverlayOutputLacksFormTextAndBorders)
{
    dialog->tbtn_print_format->click();
    const std::vector<std::filesystem::path> jobs = Jobs();
    ASSERT_EQ(jobs.size(), 4u);
    const char* expected[] = {"ALPHA4711", "BRAVO4712", "BRAVO4713", "CHARLIE4714"};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(jobs[i].string());
        const QString text = PdfText(jobs[i]);
        EXPECT_TRUE(text.contains(QString::fromLatin1(expected[i]))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("FORM"))) << text.toStdString();
        const int run = LongestDarkRun(jobs[i], tmp.Path());
        EXPECT_GE(run, 0);
        EXPECT_LT(run, 40);
    }
    // The last table stays loaded, back in normal print state.
    const zksheet::Document& doc = v.realCell->document();
    ASSERT_EQ(doc.sheets.size(), 1u);
    EXPECT_EQ(doc.sheets[0].print, zksheet::PrintParams{});
    for (const zksheet::Cell& cell : doc.sheets[0].cells)
        EXPECT_FALSE(cell.printHide);
}

namespace {

// The outline of a PDF in preorder, as "depth title @page" lines.
std::vector<std::string> Outline(const std::filesystem::path& path)
{
    QPDF pdf;
    pdf.processFile(path.string().c_str());
    std::map<QPDFObjGen, int> pageNumber;
    int n = 0;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
        pageNumber[page.getObjectHandle().getObjGen()] = ++n;
    std::vector<std::string> out;
    std::vector<std::pair<QPDFOutlineObjectHelper, int>> stack;
    QPDFOutlineDocumentHelper outlines(pdf);
    auto top = outlines.getTopLevelOutlines();
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        auto [item, depth] = stack.back();
        stack.pop_back();
        auto dest = item.getDestPage();
        out.push_back(std::to_string(depth) + " " + item.getTitle() + " @" +
                      std::to_string(dest.isNull() ? 0 : pageNumber[dest.getObjGen()]));
        auto kids = item.getKids();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return out;
}

} // namespace

// 导出PDF…: the checked tables in tree order in one file chosen in a save
// dialog, the tree as bookmarks, overlay output without the form text, and a
// closing message that names the file.
TEST_F(PdfBatch, ExportWritesCheckedTablesToOneBookmarkedPdf)
{
    PressStateIcon(*dialog, DialogNode(*dialog, {QStringLiteral("二楼"), QStringLiteral("表B")}));
    ASSERT_EQ(CheckedNodes(*dialog), "一楼, 一楼/表A, 表C");
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "overlay" : "normal");
        const std::filesystem::path file = tmp / (overlay ? "套打.pdf" : "archive.pdf");
        const auto answer = AnswerFileDialog(file);
        SeenBox seen;
        const auto box = CatchMessageBox(seen);
        RunAsEvent(dialog.get(), [&] {
            (overlay ? dialog->act_export_pdf_format : dialog->act_export_pdf)->trigger();
        });
        EXPECT_TRUE(answer->bAnswered);
        ASSERT_TRUE(box->bAnswered);
        EXPECT_TRUE(seen.text.contains(QString::fromStdString(file.string())))
            << seen.text.toStdString();
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(Outline(file), (std::vector<std::string>{"0 一楼 @1", "1 表A @1", "0 表C @2"}));
        const QString text = PdfText(file);
        EXPECT_TRUE(text.contains(QStringLiteral("ALPHA4711"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("CHARLIE4714"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("BRAVO"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("FORM0")), !overlay) << text.toStdString();
        EXPECT_TRUE(dialog->tbtn_export_pdf->isEnabled());
    }
    // Nothing in the folder but the two files: no temporary file left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
        files += entry.path().extension() == ".pdf" ? 1 : 0;
    EXPECT_EQ(files, 2);
}
