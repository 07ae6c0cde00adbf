// 页面设置: the page set-up of this run, for every table printed or
// previewed after it, batches included. Nothing of it is stored.
#pragma once

#include "SheetDocument.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QRadioButton;
class QSpinBox;

class TPrintChoicesDialog : public QDialog
{
    Q_OBJECT

public:
    // shownPage: what the paper and layout fields show while the choices
    // leave each table its own (the set-up of the table in view).
    TPrintChoicesDialog(const zksheet::PrintChoices& choices, const zksheet::PageSetup& shownPage,
                        QWidget* parent = nullptr);

    // The choices as the dialog shows them now.
    zksheet::PrintChoices Choices() const;

    // Unchecked: every table keeps its own paper, margins, scale and centring.
    QGroupBox* grp_page = nullptr;
    QComboBox* cbx_paper = nullptr; // the papers, then 自定义 (data -1)
    QDoubleSpinBox* edt_paper_width = nullptr;
    QDoubleSpinBox* edt_paper_height = nullptr;
    QComboBox* cbx_orientation = nullptr;
    QDoubleSpinBox* edt_margin_top = nullptr;
    QDoubleSpinBox* edt_margin_bottom = nullptr;
    QDoubleSpinBox* edt_margin_left = nullptr;
    QDoubleSpinBox* edt_margin_right = nullptr;
    QRadioButton* rbtn_scale = nullptr;
    QSpinBox* edt_scale = nullptr;
    QRadioButton* rbtn_fit_width = nullptr;
    QCheckBox* chk_center_h = nullptr;
    QCheckBox* chk_center_v = nullptr;
    // 按表格设置 / 打印 / 不打印
    QComboBox* cbx_page_numbers = nullptr;
    // -1 shows 按表格设置
    QSpinBox* edt_title_rows = nullptr;
    QDoubleSpinBox* edt_offset_x = nullptr;
    QDoubleSpinBox* edt_offset_y = nullptr;

private:
    void BuildPage(const zksheet::PrintChoices& choices, const zksheet::PageSetup& shownPage);
    void UpdateEnabled();
};
