/*
 * Builds the page set-up dialog and turns its fields back into a zksheet::PrintChoices. The
 * widgets are the dialog's whole state: the constructor fills them from the choices given, and
 * Choices() reads them afresh whenever it is called. A choice that is unset has its own state in
 * the widgets: an unchecked group box, the first combo item, or -1 in the row count.
 * UpdateEnabled() reads the paper and scaling widgets, so it runs after BuildPage() has made them
 * and again when the paper or the scaling mode changes.
 */
#include "app/printing/PrintChoicesDialog.h"

#include "PaperList.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

using zksheet::Paper;

namespace {

constexpr int CustomPaper = zksheet::view::kCustomPaperItem;

// The values are positions in the combo box. The constructor has to add its items in this order,
// because the numbers are used directly as indexes, there and in Choices().
enum PageNumberItem
{
    NumbersAsTable,
    NumbersOn,
    NumbersOff
};

// Range and decimals are set before the value, because setValue() clamps and rounds to what holds
// at that moment: under Qt's default upper limit of 99.99, a width of 210 would end up as 99.99.
// One decimal is kept, so 12.34 is shown, and read back, as 12.3.
QDoubleSpinBox* MmBox(QWidget* parent, const char* name, double low, double high, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" 毫米"));
    box->setValue(value);
    return box;
}

} // namespace

TPrintChoicesDialog::TPrintChoicesDialog(const zksheet::PrintChoices& choices,
                                         const zksheet::PageSetup& shownPage, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPrintChoices"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto* outer = new QVBoxLayout(this);

    BuildPage(choices, shownPage);
    outer->addWidget(grp_page);

    auto* more = new QFormLayout;
    cbx_page_numbers = new QComboBox(this);
    cbx_page_numbers->setObjectName(QStringLiteral("cbx_page_numbers"));
    cbx_page_numbers->addItem(QStringLiteral("按表格设置"));
    cbx_page_numbers->addItem(QStringLiteral("打印“第 N 页 共 M 页”"));
    cbx_page_numbers->addItem(QStringLiteral("不打印"));
    // pageNumbers is an optional bool: the first test asks whether there is a value, the second
    // what it is. Unset selects item 0, true item 1 and false item 2.
    cbx_page_numbers->setCurrentIndex(!choices.pageNumbers   ? NumbersAsTable
                                      : *choices.pageNumbers ? NumbersOn
                                                             : NumbersOff);
    more->addRow(QStringLiteral("页脚页码(&N)："), cbx_page_numbers);

    edt_title_rows = new QSpinBox(this);
    edt_title_rows->setObjectName(QStringLiteral("edt_title_rows"));
    // The special text appears at the minimum of the range, which is why the range starts at -1
    // and not at 0.
    edt_title_rows->setRange(-1, 1000);
    edt_title_rows->setSpecialValueText(QStringLiteral("按表格设置"));
    edt_title_rows->setSuffix(QStringLiteral(" 行"));
    // 0 is a choice of its own and differs from unset. A given value is clamped first, so -5
    // becomes 0 and does not slip into the -1 that stands for unset; 2000 becomes 1000.
    edt_title_rows->setValue(choices.titleRows ? std::clamp(*choices.titleRows, 0, 1000) : -1);
    edt_title_rows->setToolTip(QStringLiteral("表格开头的这些行在每页顶端重复打印"));
    more->addRow(QStringLiteral("每页重复的标题行(&R)："), edt_title_rows);
    outer->addLayout(more);

    auto* offsets = new QGroupBox(QStringLiteral("套打偏移（只用于套打）"), this);
    offsets->setObjectName(QStringLiteral("grp_offset"));
    auto* offsetForm = new QFormLayout(offsets);
    edt_offset_x = MmBox(offsets, "edt_offset_x", -zksheet::kMaxOverlayOffsetMm,
                         zksheet::kMaxOverlayOffsetMm, choices.overlayOffsetXMm);
    edt_offset_y = MmBox(offsets, "edt_offset_y", -zksheet::kMaxOverlayOffsetMm,
                         zksheet::kMaxOverlayOffsetMm, choices.overlayOffsetYMm);
    offsetForm->addRow(QStringLiteral("水平（向右为正）(&H)："), edt_offset_x);
    offsetForm->addRow(QStringLiteral("垂直（向下为正）(&V)："), edt_offset_y);
    outer->addWidget(offsets);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Both ways out just close the dialog, and Choices() answers the same after either, so the
    // caller has to look at the dialog's result before using the choices.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // Sets the starting states; the signals connected in BuildPage() report later changes only.
    UpdateEnabled();
}

void TPrintChoicesDialog::BuildPage(const zksheet::PrintChoices& choices,
                                    const zksheet::PageSetup& shownPage)
{
    // One source for the layout fields below. Without a chosen page they start from the shown one,
    // so checking the group box begins with those settings instead of blank ones.
    const zksheet::PageSetup page = choices.page.value_or(shownPage);
    grp_page = new QGroupBox(QStringLiteral("统一的纸张与版式（不选时各表格按自己的设置）"), this);
    grp_page->setObjectName(QStringLiteral("grp_page"));
    grp_page->setCheckable(true);
    grp_page->setChecked(choices.page.has_value());
    auto* form = new QFormLayout(grp_page);

    cbx_paper = new QComboBox(grp_page);
    cbx_paper->setObjectName(QStringLiteral("cbx_paper"));
    zksheet::view::addPaperItems(*cbx_paper, zksheet::render::Language::SimplifiedChinese);
    // The custom item is taken by position, so it has to stay the last one in the combo. The
    // change signal is not connected yet, and must not be: its handler writes to the size boxes,
    // which are still null here.
    cbx_paper->setCurrentIndex(choices.customPaperMm ? cbx_paper->count() - 1
                                                     : cbx_paper->findData(int(page.paper)));
    form->addRow(QStringLiteral("纸张(&P)："), cbx_paper);

    // A custom size goes before the named paper. Width and height are shown as the paper defines
    // them and are not swapped for landscape.
    const auto [w, h] = choices.customPaperMm.value_or(zksheet::paperSizeMm(page.paper));
    auto* size = new QHBoxLayout;
    edt_paper_width = MmBox(grp_page, "edt_paper_width", zksheet::kMinCustomPaperMm,
                            zksheet::kMaxCustomPaperMm, w);
    edt_paper_height = MmBox(grp_page, "edt_paper_height", zksheet::kMinCustomPaperMm,
                             zksheet::kMaxCustomPaperMm, h);
    size->addWidget(new QLabel(QStringLiteral("宽"), grp_page));
    size->addWidget(edt_paper_width);
    size->addWidget(new QLabel(QStringLiteral("高"), grp_page));
    size->addWidget(edt_paper_height);
    form->addRow(QStringLiteral("自定义大小："), size);

    cbx_orientation = new QComboBox(grp_page);
    cbx_orientation->setObjectName(QStringLiteral("cbx_orientation"));
    cbx_orientation->addItem(QStringLiteral("纵向"));
    cbx_orientation->addItem(QStringLiteral("横向"));
    cbx_orientation->setCurrentIndex(page.landscape ? 1 : 0);
    form->addRow(QStringLiteral("方向(&O)："), cbx_orientation);

    auto* margins = new QGridLayout;
    edt_margin_top = MmBox(grp_page, "edt_margin_top", 0, zksheet::kMaxMargin, page.marginTop);
    edt_margin_bottom =
        MmBox(grp_page, "edt_margin_bottom", 0, zksheet::kMaxMargin, page.marginBottom);
    edt_margin_left = MmBox(grp_page, "edt_margin_left", 0, zksheet::kMaxMargin, page.marginLeft);
    edt_margin_right =
        MmBox(grp_page, "edt_margin_right", 0, zksheet::kMaxMargin, page.marginRight);
    margins->addWidget(new QLabel(QStringLiteral("上"), grp_page), 0, 0);
    margins->addWidget(edt_margin_top, 0, 1);
    margins->addWidget(new QLabel(QStringLiteral("下"), grp_page), 0, 2);
    margins->addWidget(edt_margin_bottom, 0, 3);
    margins->addWidget(new QLabel(QStringLiteral("左"), grp_page), 1, 0);
    margins->addWidget(edt_margin_left, 1, 1);
    margins->addWidget(new QLabel(QStringLiteral("右"), grp_page), 1, 2);
    margins->addWidget(edt_margin_right, 1, 3);
    form->addRow(QStringLiteral("页边距："), margins);

    auto* scaling = new QHBoxLayout;
    rbtn_scale = new QRadioButton(QStringLiteral("缩放(&S)"), grp_page);
    rbtn_scale->setObjectName(QStringLiteral("rbtn_scale"));
    edt_scale = new QSpinBox(grp_page);
    edt_scale->setObjectName(QStringLiteral("edt_scale"));
    edt_scale->setRange(zksheet::kMinScale, zksheet::kMaxScale);
    edt_scale->setSuffix(QStringLiteral(" %"));
    edt_scale->setValue(std::clamp(page.scale, zksheet::kMinScale, zksheet::kMaxScale));
    rbtn_fit_width = new QRadioButton(QStringLiteral("适合页宽(&W)"), grp_page);
    rbtn_fit_width->setObjectName(QStringLiteral("rbtn_fit_width"));
    auto* group = new QButtonGroup(grp_page);
    group->addButton(rbtn_scale);
    group->addButton(rbtn_fit_width);
    (page.fitToWidth ? rbtn_fit_width : rbtn_scale)->setChecked(true);
    scaling->addWidget(rbtn_scale);
    scaling->addWidget(edt_scale);
    scaling->addWidget(rbtn_fit_width);
    scaling->addStretch();
    form->addRow(QStringLiteral("缩放："), scaling);

    auto* centring = new QHBoxLayout;
    chk_center_h = new QCheckBox(QStringLiteral("水平居中"), grp_page);
    chk_center_h->setObjectName(QStringLiteral("chk_center_h"));
    chk_center_h->setChecked(page.centerH);
    chk_center_v = new QCheckBox(QStringLiteral("垂直居中"), grp_page);
    chk_center_v->setObjectName(QStringLiteral("chk_center_v"));
    chk_center_v->setChecked(page.centerV);
    centring->addWidget(chk_center_h);
    centring->addWidget(chk_center_v);
    centring->addStretch();
    form->addRow(QStringLiteral("居中："), centring);

    // Connected after the fields exist and hold their starting values, so that a custom size
    // passed in is not overwritten while the dialog is being built.
    connect(cbx_paper, &QComboBox::currentIndexChanged, this, [this] {
        // The size fields show the chosen paper; 自定义大小 starts from it.
        if (const int paper = cbx_paper->currentData().toInt(); paper != CustomPaper) {
            // The boxes clamp to the custom range and round to a tenth. For a named paper this has
            // no effect on the result, since Choices() then returns the paper and not the boxes.
            const auto [w, h] = zksheet::paperSizeMm(Paper(paper));
            edt_paper_width->setValue(w);
            edt_paper_height->setValue(h);
        }
        UpdateEnabled();
    });
    // The two radio buttons exclude each other through their button group, so a change of either
    // one toggles rbtn_scale and this one connection catches both directions.
    connect(rbtn_scale, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
}

// Works the states out from the widgets and not from a signal's argument, so it can be called
// after any change and as often as needed.
void TPrintChoicesDialog::UpdateEnabled()
{
    const bool custom = cbx_paper->currentData().toInt() == CustomPaper;
    edt_paper_width->setEnabled(custom);
    edt_paper_height->setEnabled(custom);
    edt_scale->setEnabled(rbtn_scale->isChecked());
}

zksheet::PrintChoices TPrintChoicesDialog::Choices() const
{
    zksheet::PrintChoices choices;
    // With the box unchecked, neither page nor customPaperMm is set, whatever the fields inside
    // show.
    if (grp_page->isChecked()) {
        zksheet::PageSetup page;
        const int paper = cbx_paper->currentData().toInt();
        // For a custom size page.paper keeps its default and customPaperMm carries the size.
        // BuildPage() tests customPaperMm first, so a dialog opened with these choices selects the
        // custom item again.
        if (paper == CustomPaper)
            choices.customPaperMm = {edt_paper_width->value(), edt_paper_height->value()};
        else
            page.paper = Paper(paper);
        page.landscape = cbx_orientation->currentIndex() == 1;
        page.marginTop = edt_margin_top->value();
        page.marginBottom = edt_margin_bottom->value();
        page.marginLeft = edt_margin_left->value();
        page.marginRight = edt_margin_right->value();
        page.fitToWidth = rbtn_fit_width->isChecked();
        // Passed on even when fit to width is chosen, so that a dialog opened with these choices
        // still shows the number.
        page.scale = edt_scale->value();
        page.centerH = chk_center_h->isChecked();
        page.centerV = chk_center_v->isChecked();
        choices.page = page;
    }
    switch (cbx_page_numbers->currentIndex()) {
    case NumbersOn:
        choices.pageNumbers = true;
        break;
    case NumbersOff:
        choices.pageNumbers = false;
        break;
    // The first item leaves pageNumbers unset, which is not the same as false: unset follows the
    // table, false turns the numbers off.
    default:
        break;
    }
    // -1 leaves titleRows unset; 0 is passed on as a value.
    if (edt_title_rows->value() >= 0)
        choices.titleRows = edt_title_rows->value();
    // Read outside the group box test: the offsets are returned with or without a uniform page.
    choices.overlayOffsetXMm = edt_offset_x->value();
    choices.overlayOffsetYMm = edt_offset_y->value();
    return choices;
}
