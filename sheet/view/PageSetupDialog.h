// The control's own page set-up dialog, for systems where Qt's cannot be
// used (it needs a system printer): paper, orientation and margins.
#pragma once

#include "SheetTexts.h"

#include <QDialog>
#include <QPageLayout>

class QComboBox;
class QDoubleSpinBox;

namespace zksheet::view {

class PageSetupDialog : public QDialog
{
    Q_OBJECT

public:
    PageSetupDialog(const QPageLayout& layout, render::Language lang, QWidget* parent = nullptr);
    QPageLayout pageLayout() const;

private:
    void showPaper();

    QComboBox* paper_ = nullptr; // the shared paper list (PaperList)
    QDoubleSpinBox* width_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QComboBox* orientation_ = nullptr;
    QDoubleSpinBox* left_ = nullptr;
    QDoubleSpinBox* top_ = nullptr;
    QDoubleSpinBox* right_ = nullptr;
    QDoubleSpinBox* bottom_ = nullptr;
};

} // namespace zksheet::view
