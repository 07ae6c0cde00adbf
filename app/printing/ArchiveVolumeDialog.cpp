/*
 * Builds a form with one line edit per cover field, a duplex check box and the two buttons, then
 * hands the answers back through Cover and Duplex. The widgets themselves hold the state, so both
 * can be read after the dialog closes, as long as the object lives. The field index ties
 * everything together: label, edit and cover entry with the same number belong to one field.
 */
#include "app/printing/ArchiveVolumeDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TArchiveVolumeDialog::TArchiveVolumeDialog(QWidget* parent, const QString& strTitle)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ArchiveVolumeDialog"));
    setWindowTitle(QStringLiteral("导出归档案卷"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("案卷封面（留空的栏目在封面上留作手写）："), this);
    layout->addWidget(hint);
    auto* form = new QFormLayout;
    const auto& names = zksheet::render::archiveFieldNames();
    // The labels are taken by the same index as the edits, so archiveFieldNames() must have at
    // least as many entries as vFields.
    for (std::size_t i = 0; i < vFields.size(); ++i) {
        vFields[i] = new QLineEdit(this);
        vFields[i]->setObjectName(QStringLiteral("edt_field%1").arg(i));
        vFields[i]->setMinimumWidth(320);
        form->addRow(names[i] + QStringLiteral("："), vFields[i]);
    }
    // The offered title goes into the field at index 0; reordering the field names would put it
    // under another label.
    vFields[0]->setText(strTitle);
    layout->addLayout(form);
    chk_duplex = new QCheckBox(QStringLiteral("双面"), this);
    chk_duplex->setObjectName(QStringLiteral("chk_duplex"));
    layout->addWidget(chk_duplex);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("导出…"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

zksheet::render::ArchiveCover TArchiveVolumeDialog::Cover() const
{
    zksheet::render::ArchiveCover cover;
    for (std::size_t i = 0; i < vFields.size(); ++i)
        cover.fields[i] = vFields[i]->text().trimmed();
    return cover;
}

bool TArchiveVolumeDialog::Duplex() const
{
    return chk_duplex->isChecked();
}
