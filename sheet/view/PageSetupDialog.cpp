#include "PageSetupDialog.h"

#include "SheetDocument.h"
#include "SheetPrinter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace zksheet::view {

namespace {

QDoubleSpinBox* marginBox(double value, QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, kMaxMargin);
    box->setDecimals(1);
    box->setValue(value);
    return box;
}

} // namespace

PageSetupDialog::PageSetupDialog(const QPageLayout& layout, Language lang, QWidget* parent)
    : QDialog(parent), start_(layout)
{
    setWindowTitle(text(lang, Text::PageSetupTitle));
    auto* form = new QFormLayout;
    paper_ = new QComboBox(this);
    paper_->setObjectName(QStringLiteral("paper"));
    int current = -1;
    for (int p = 0; p <= kMaxPaper; ++p) {
        const QPageLayout candidate = pageLayoutFor(PageSetup{Paper(p)});
        paper_->addItem(QString::fromUtf8(paperName(Paper(p))), p);
        if (candidate.pageSize().isEquivalentTo(layout.pageSize()))
            current = p;
    }
    if (current < 0) {
        // A size from elsewhere stays selectable as it is.
        paper_->addItem(layout.pageSize().name(), -1);
        current = paper_->count() - 1;
    }
    paper_->setCurrentIndex(current);
    form->addRow(text(lang, Text::PageSetupPaper), paper_);

    orientation_ = new QComboBox(this);
    orientation_->setObjectName(QStringLiteral("orientation"));
    orientation_->addItem(text(lang, Text::PageSetupPortrait));
    orientation_->addItem(text(lang, Text::PageSetupLandscape));
    orientation_->setCurrentIndex(layout.orientation() == QPageLayout::Landscape ? 1 : 0);
    form->addRow(text(lang, Text::PageSetupOrientation), orientation_);

    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    auto* group = new QGroupBox(text(lang, Text::PageSetupMargins), this);
    auto* margins = new QFormLayout(group);
    left_ = marginBox(m.left(), group);
    top_ = marginBox(m.top(), group);
    right_ = marginBox(m.right(), group);
    bottom_ = marginBox(m.bottom(), group);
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

QPageLayout PageSetupDialog::pageLayout() const
{
    const int p = paper_->currentData().toInt();
    PageSetup setup;
    setup.landscape = orientation_->currentIndex() == 1;
    setup.marginLeft = left_->value();
    setup.marginTop = top_->value();
    setup.marginRight = right_->value();
    setup.marginBottom = bottom_->value();
    if (p >= 0) {
        setup.paper = Paper(p);
        return pageLayoutFor(setup);
    }
    // A size that came from elsewhere keeps its paper.
    QPageLayout layout = start_;
    layout.setOrientation(setup.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    layout.setMargins(
        QMarginsF(setup.marginLeft, setup.marginTop, setup.marginRight, setup.marginBottom));
    return layout;
}

} // namespace zksheet::view
