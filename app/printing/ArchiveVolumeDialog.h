// 导出归档案卷…'s questions before the save dialog: the cover's fields and
// 双面. Nothing is kept between runs.
#pragma once

#include "ArchiveLayout.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLineEdit;

class TArchiveVolumeDialog : public QDialog
{
public:
    // strTitle: 案卷题名 as offered; the other fields start empty.
    TArchiveVolumeDialog(QWidget* parent, const QString& strTitle);

    zksheet::render::ArchiveCover Cover() const;
    bool Duplex() const;

private:
    // Per field of zksheet::render::archiveFieldNames(), named edt_field0 …
    std::array<QLineEdit*, zksheet::render::kArchiveFieldCount> vFields{};
    QCheckBox* chk_duplex = nullptr;
};
