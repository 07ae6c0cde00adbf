// 页面设置: the run's choices, made in the dialog, reach every later print:
// overlay offsets move overlay output only, by the given millimetres; the
// page-number footer and title rows appear on every page, in a batch too.
#include "NamedChild.h"
#include "PrintFixture.h"
#include "app/printing/PrintChoicesDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

using namespace apptest;
using namespace zktest;
using namespace printtest;

namespace {

// A header row, 70 value rows, and a form text cell beside the header.
FormSheet Ledger()
{
    FormSheet sheet{QStringLiteral("台账"), 3, 71, {}};
    sheet.cells.push_back({0, 0, QStringLiteral("项目"), 0});
    sheet.cells.push_back({1, 0, QStringLiteral("金额"), 0});
    sheet.cells.push_back({2, 0, QStringLiteral("签字"), 5});
    for (int row = 1; row < 71; ++row)
        sheet.cells.push_back({1, row, QStringLiteral("R%1").arg(row), 0});
    return sheet;
}

VolumeSpec LedgerVolume()
{
    VolumeSpec v;
    v.nodes = {{1, 0, 2, 3, "台账", 1}};
    v.objects = {{1, FormDocument({Ledger()})}};
    return v;
}

class PageChoices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteVolume(volume, LedgerVolume());
        v.Open(volume);
        v.Show(QStringLiteral("台账"));
    }

    // Runs 页面设置, lets edit change the dialog, and confirms it.
    void SetUpPages(const std::function<void(TPrintChoicesDialog&)>& edit)
    {
        const auto answer = std::make_unique<ModalWatcher>([&edit](QWidget* modal) {
            auto* dialog = qobject_cast<TPrintChoicesDialog*>(modal);
            if (!dialog)
                return false;
            edit(*dialog);
            dialog->accept();
            return true;
        });
        Named<QAction>(*v.form, "menu_page_setup")->trigger();
        ASSERT_TRUE(answer->bAnswered);
    }

    std::filesystem::path Print(void (TFormMain::*command)())
    {
        const std::filesystem::path file = tmp / ("job" + std::to_string(++nJobs) + ".pdf");
        v.realCell->SetPdfOutput(QString::fromStdString(file.string()));
        const auto confirm = ConfirmPrintDialog();
        (v.form.get()->*command)();
        EXPECT_TRUE(confirm->bAnswered);
        return file;
    }

    TempFolder tmp;
    std::filesystem::path volume = tmp / "ledger.zkv4";
    PrintViewer v{true};
    int nJobs = 0;
};

constexpr double PointsPerMm = 72.0 / 25.4;

} // namespace

TEST_F(PageChoices, OverlayOffsetMovesOverlayOutputOnly)
{
    const auto before = [&](void (TFormMain::*command)()) {
        return PdfWordAt(Print(command), QStringLiteral("R1"));
    };
    const std::optional<QPointF> overlay0 = before(&TFormMain::menu_print_formatClick);
    const std::optional<QPointF> normal0 = before(&TFormMain::menu_print_cellClick);
    ASSERT_TRUE(overlay0 && normal0);

    SetUpPages([](TPrintChoicesDialog& dialog) {
        dialog.edt_offset_x->setValue(12.5);
        dialog.edt_offset_y->setValue(-4);
    });
    const std::optional<QPointF> overlay1 = before(&TFormMain::menu_print_formatClick);
    const std::optional<QPointF> normal1 = before(&TFormMain::menu_print_cellClick);
    ASSERT_TRUE(overlay1 && normal1);
    EXPECT_NEAR(overlay1->x() - overlay0->x(), 12.5 * PointsPerMm, 0.3);
    EXPECT_NEAR(overlay1->y() - overlay0->y(), -4 * PointsPerMm, 0.3);
    EXPECT_NEAR(normal1->x(), normal0->x(), 0.01);
    EXPECT_NEAR(normal1->y(), normal0->y(), 0.01);

    // The choices last for the run: the dialog opens with them again.
    SetUpPages([](TPrintChoicesDialog& dialog) {
        EXPECT_DOUBLE_EQ(dialog.edt_offset_x->value(), 12.5);
        EXPECT_DOUBLE_EQ(dialog.edt_offset_y->value(), -4);
    });
}

// Page numbers and a repeated header row on every page, paper and margins
// as chosen, for the table in view and for a batch.
TEST_F(PageChoices, FooterTitleRowsAndPaperReachPrintsAndBatches)
{
    SetUpPages([](TPrintChoicesDialog& dialog) {
        dialog.cbx_page_numbers->setCurrentIndex(1);
        dialog.edt_title_rows->setValue(1);
        dialog.grp_page->setChecked(true);
        dialog.cbx_paper->setCurrentIndex(dialog.cbx_paper->findData(int(zksheet::Paper::K16)));
        dialog.cbx_orientation->setCurrentIndex(1);
    });
    const zksheet::PrintChoices chosen = v.realCell->printChoices();
    ASSERT_TRUE(chosen.page);
    EXPECT_EQ(chosen.page->paper, zksheet::Paper::K16);

    const std::filesystem::path out = tmp / "batch";
    std::filesystem::create_directory(out);
    const std::unique_ptr<TFormPrintProject> dialog = v.Dialog();
    Named<QToolButton>(*dialog, "tbtn_check_all")->click();
    v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
    Named<QToolButton>(*dialog, "tbtn_print")->click();
    const QStringList batch = QDir(QString::fromStdString(out.string())).entryList(QDir::Files);
    ASSERT_EQ(batch.size(), 1);

    for (const std::filesystem::path& file :
         {Print(&TFormMain::menu_print_cellClick), out / batch.front().toStdString()}) {
        SCOPED_TRACE(file.string());
        const int pages = PdfPages(file);
        ASSERT_GT(pages, 1);
        for (int page = 1; page <= pages; ++page) {
            const QString text = PdfPageText(file, page);
            // The reader may or may not keep the footer's spaces between hanzi.
            EXPECT_TRUE(QString(text).remove(u' ').contains(
                QStringLiteral("第%1页共%2页").arg(page).arg(pages)))
                << page << ": " << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("项目")))
                << page << ": " << text.toStdString();
        }
        // 16开 landscape: 260 × 184 mm.
        const QSizeF size = PdfPageSize(file);
        ASSERT_FALSE(size.isEmpty());
        EXPECT_NEAR(size.width(), 260 * PointsPerMm, 1.0);
        EXPECT_NEAR(size.height(), 184 * PointsPerMm, 1.0);
    }
}

// 打印设置 (the control's own set-up, used where the system has no printer)
// and 页面设置 name the papers alike; in both the size fields follow the
// chosen paper at once, and a size of the user's own reaches the paper.
TEST_F(PageChoices, BothSetUpDialogsNameThePapersAlike)
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        GTEST_SKIP() << "this system has a printer: 打印设置 is the system's dialog";
    const auto items = [](const QComboBox& box) {
        QStringList texts;
        for (int i = 0; i < box.count(); ++i)
            texts << box.itemText(i);
        return texts;
    };
    // Picks each paper in turn, 自定义大小 last, and notes the size fields
    // it shows and whether they can be edited.
    const auto sizesShown = [](QComboBox& paper, const QDoubleSpinBox& width,
                               const QDoubleSpinBox& height) {
        QStringList sizes;
        for (int i = 0; i < paper.count(); ++i) {
            paper.setCurrentIndex(i);
            sizes << QStringLiteral("%1x%2%3")
                         .arg(width.value())
                         .arg(height.value())
                         .arg(width.isEnabled() && height.isEnabled() ? "*" : "");
        }
        return sizes;
    };
    QStringList pageSetUp, pageSetUpSizes;
    SetUpPages([&](TPrintChoicesDialog& dialog) {
        dialog.grp_page->setChecked(true);
        pageSetUp = items(*dialog.cbx_paper);
        pageSetUpSizes =
            sizesShown(*dialog.cbx_paper, *dialog.edt_paper_width, *dialog.edt_paper_height);
    });
    for (const char* name : {"A4（210 × 297 毫米）", "A3（297 × 420 毫米）", "B5（176 × 250 毫米）",
                             "16开（184 × 260 毫米）", "8开（260 × 368 毫米）", "自定义大小"})
        EXPECT_TRUE(pageSetUp.contains(QString::fromUtf8(name))) << name;
    for (const QString& item : pageSetUp)
        for (const char* code : {"K16", "K8", "JisB"})
            EXPECT_FALSE(item.contains(QLatin1String(code))) << item.toStdString();

    QStringList printSetUp, printSetUpSizes;
    const auto answer = std::make_unique<ModalWatcher>([&](QWidget* modal) {
        auto* paper = modal->findChild<QComboBox*>(QStringLiteral("paper"));
        auto* width = modal->findChild<QDoubleSpinBox*>(QStringLiteral("paperWidth"));
        auto* height = modal->findChild<QDoubleSpinBox*>(QStringLiteral("paperHeight"));
        if (!paper || !width || !height)
            return false;
        printSetUp = items(*paper);
        printSetUpSizes = sizesShown(*paper, *width, *height);
        // 自定义大小 was picked last: the size given here holds.
        width->setValue(200);
        height->setValue(150);
        qobject_cast<QDialog*>(modal)->accept();
        return true;
    });
    Named<QAction>(*v.form, "menu_print_setup")->trigger();
    ASSERT_TRUE(answer->bAnswered);
    EXPECT_EQ(printSetUp, pageSetUp);
    EXPECT_EQ(printSetUpSizes, pageSetUpSizes);
    EXPECT_TRUE(pageSetUpSizes.contains(QStringLiteral("260x368")));

    const QSizeF size = PdfPageSize(Print(&TFormMain::menu_print_cellClick));
    EXPECT_NEAR(size.width(), 200 * PointsPerMm, 1.0);
    EXPECT_NEAR(size.height(), 150 * PointsPerMm, 1.0);
}

// 每页重复的标题行 starts at 按表格设置: each table repeats its own title rows
// (a CSV table its header row, another table the rows its author chose); a
// number chosen there repeats that many rows of every table.
TEST_F(PageChoices, TitleRowsFollowEachTableUnlessANumberIsChosen)
{
    QByteArray csv = "序号,内容\n";
    for (int row = 1; row <= 150; ++row)
        csv += QStringLiteral("%1,第%1行\n").arg(row).toUtf8();
    const zksheet::DocumentResult fromCsv = zksheet::documentFromCsv(csv, QStringLiteral("清单"));
    ASSERT_TRUE(fromCsv);
    zksheet::Document authored = *fromCsv;
    authored.sheets[0].page.titleRows = 2;
    VolumeSpec spec;
    spec.nodes = {{1, 0, 2, 3, "清单", 1}, {2, 0, 2, 3, "两行标题", 2}};
    spec.objects = {{1, zksheet::writeDocument(*fromCsv)}, {2, zksheet::writeDocument(authored)}};
    const std::filesystem::path csvVolume = tmp / "csv.zkv4";
    WriteVolume(csvVolume, spec);
    v.Open(csvVolume);

    SetUpPages([](TPrintChoicesDialog& dialog) {
        EXPECT_EQ(dialog.edt_title_rows->text(), QStringLiteral("按表格设置"));
    });
    EXPECT_FALSE(v.realCell->printChoices().titleRows);

    struct Case
    {
        int rows; // -1: 按表格设置
        const char* table;
        bool header, firstRow; // on the second page
    };
    const Case cases[] = {
        {-1, "清单", true, false},     {-1, "两行标题", true, true}, {0, "清单", false, false},
        {0, "两行标题", false, false}, {1, "清单", true, false},     {1, "两行标题", true, false},
        {2, "清单", true, true},       {2, "两行标题", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " with " + std::to_string(c.rows));
        SetUpPages([&c](TPrintChoicesDialog& dialog) { dialog.edt_title_rows->setValue(c.rows); });
        v.Show(QString::fromUtf8(c.table));
        const std::filesystem::path file = Print(&TFormMain::menu_print_cellClick);
        ASSERT_GT(PdfPages(file), 1);
        const QString second = PdfPageText(file, 2);
        EXPECT_EQ(second.contains(QStringLiteral("内容")), c.header) << second.toStdString();
        EXPECT_EQ(second.contains(QStringLiteral("第1行")), c.firstRow) << second.toStdString();
    }
}
