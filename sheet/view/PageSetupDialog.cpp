/*
 * Builds a page set-up dialog from a page layout and reads the user's choice back as a new one.
 * The paper box's item data links the parts: it holds a paper number, or kCustomPaperItem when the
 * size comes from the width and height fields. showPaper() keeps those fields in step with the
 * box, and pageLayout() turns the widgets' state into a layout through pageLayoutFor().
 */
#include "PageSetupDialog.h"

#include "PaperList.h"
#include "SheetDocument.h"
#include "SheetPrinter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace zksheet::view {

using render::Language;
using render::pageLayoutFor;
using render::Text;
using render::text;

namespace {

QDoubleSpinBox* mmBox(double low, double high, double value, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    // The range must come before the value: a new QDoubleSpinBox ends at 99.99, so a width of 210
    // would be cut to that. Values are also rounded to one decimal, 12.34 to 12.3.
    box->setRange(low, high);
    box->setDecimals(1);
    box->setValue(value);
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const QPageLayout& layout, Language lang, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(text(lang, Text::PageSetupTitle));
    // Has no parent until outer->addLayout() takes it over at the end.
    auto* form = new QFormLayout;
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("paper"));
    addPaperItems(*paper_, lang);
    // The custom entry stands unless a paper matches. isEquivalentTo() compares sizes and ignores
    // names; if several papers match, the last one wins.
    int current = paper_->findData(kCustomPaperItem);
    for (int p = 0; p <= kMaxPaper; ++p)
        if (pageLayoutFor(PageSetup{Paper(p)}).pageSize().isEquivalentTo(layout.pageSize()))
            current = paper_->findData(p);
    paper_->setCurrentIndex(current);
    form->addRow(text(lang, Text::PageSetupPaper), paper_);

    // A size that is none of the papers (from a workbook, say) shows as a
    // size of the user's own.
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    auto* sizeRow = new QHBoxLayout;
    width_ = mmBox(kMinCustomPaperMm, kMaxCustomPaperMm, size.width(), this);
    width_->setObjectName(QStringLiteral("paperWidth"));
    height_ = mmBox(kMinCustomPaperMm, kMaxCustomPaperMm, size.height(), this);
    height_->setObjectName(QStringLiteral("paperHeight"));
    sizeRow->addWidget(new QLabel(text(lang, Text::PageSetupWidth), this));
    sizeRow->addWidget(width_);
    sizeRow->addWidget(new QLabel(text(lang, Text::PageSetupHeight), this));
    sizeRow->addWidget(height_);
    form->addRow(text(lang, Text::PageSetupCustomPaper), sizeRow);
    // The paper was selected before the signal is connected, so the first update is made by hand.
    // It has to follow the creation of both size fields, which it writes to.
    showPaper();
    connect(paper_, &QComboBox::currentIndexChanged, this, [this] { showPaper(); });

    orientation_ = new QComboBox(this);
    orientation_->setObjectName(QStringLiteral("orientation"));
    // The order matters: pageLayout() takes index 1 as landscape.
    orientation_->addItem(text(lang, Text::PageSetupPortrait));
    orientation_->addItem(text(lang, Text::PageSetupLandscape));
    orientation_->setCurrentIndex(layout.orientation() == QPageLayout::Landscape ? 1 : 0);
    form->addRow(text(lang, Text::PageSetupOrientation), orientation_);

    // Asked for in millimetres whatever unit the layout uses, as the fields and PageSetup work in
    // them. A margin above kMaxMargin is shown, and later returned, as kMaxMargin.
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    auto* group = new QGroupBox(text(lang, Text::PageSetupMargins), this);
    auto* margins = new QFormLayout(group);
    left_ = mmBox(0, kMaxMargin, m.left(), group);
    top_ = mmBox(0, kMaxMargin, m.top(), group);
    right_ = mmBox(0, kMaxMargin, m.right(), group);
    bottom_ = mmBox(0, kMaxMargin, m.bottom(), group);
    margins->addRow(text(lang, Text::PageSetupLeft), left_);
    margins->addRow(text(lang, Text::PageSetupTop), top_);
    margins->addRow(text(lang, Text::PageSetupRight), right_);
    margins->addRow(text(lang, Text::PageSetupBottom), bottom_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(group);
    outer->addWidget(buttons);
}

void PageSetupDialog::showPaper()
{
    // The size fields follow the chosen paper; a size of the user's own starts from it.
    const int p = paper_->currentData().toInt();
    if (p != kCustomPaperItem) {
        const auto [w, h] = paperSizeMm(Paper(p));
        width_->setValue(w);
        height_->setValue(h);
    }
    width_->setEnabled(p == kCustomPaperItem);
    height_->setEnabled(p == kCustomPaperItem);
}

QPageLayout PageSetupDialog::pageLayout() const
{
    const int p = paper_->currentData().toInt();
    PageSetup setup;
    setup.landscape = orientation_->currentIndex() == 1;
    setup.marginLeft = left_->value();
    setup.marginTop = top_->value();
    setup.marginRight = right_->value();
    setup.marginBottom = bottom_->value();
    // For a listed paper the size fields are ignored and the paper number decides, so their
    // rounding to one decimal cannot alter its size.
    if (p != kCustomPaperItem) {
        setup.paper = Paper(p);
        return pageLayoutFor(setup);
    }
    return pageLayoutFor(setup, std::pair{width_->value(), height_->value()});
}

} // namespace zksheet::view
