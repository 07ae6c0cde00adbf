// 页面设置: the run's choices, made in the dialog, reach every later print:
// overlay offsets move overlay output only, by the given millimetres; the
// page-number footer and title rows appear on every page, in a batch too.
#include "PrintChoicesDialog.h"
#include "PrintFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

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
        v.form->menu_page_setup->trigger();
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
    dialog->tbtn_check_all->click();
    v.realCell->SetPdfOutput(QString::fromStdString(out.string()));
    dialog->tbtn_print->click();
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
