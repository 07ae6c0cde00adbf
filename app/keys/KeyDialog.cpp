/*
 * Asks for the key in a modal dialog that can only be accepted at the exact length. The field's
 * LengthChanged signal drives the OK button, and TakeKey turns the text into a VolumeKey after
 * exec() returns. TKeySession::Ask makes a new dialog for each attempt and passes in why the last
 * one failed, so nothing typed carries over.
 */
#include "app/keys/KeyDialog.h"

#include "app/keys/SecretField.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TKeyDialog::TKeyDialog(QWidget* parent, const QString& problem) : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog_key"));
    setWindowTitle(QStringLiteral("组卷密钥"));
    auto* layout = new QVBoxLayout(this);

    auto* prompt = new QLabel(QStringLiteral("请输入组卷密钥（16 个字符）。密钥只在本次运行中"
                                             "保留，不会保存。"),
                              this);
    prompt->setWordWrap(true);
    layout->addWidget(prompt);

    label_problem = new QLabel(problem, this);
    label_problem->setObjectName(QStringLiteral("label_problem"));
    label_problem->setWordWrap(true);
    // Its own background with its colour: readable in a light and a dark palette.
    label_problem->setStyleSheet(
        QStringLiteral("QLabel { color: #9c0000; background: #fdecea; padding: 3px; }"));
    // The first request has no problem to report, and a hidden label takes no room in the layout.
    label_problem->setVisible(!problem.isEmpty());
    layout->addWidget(label_problem);

    edit_key = new TSecretField(this);
    edit_key->setObjectName(QStringLiteral("edit_key"));
    layout->addWidget(edit_key);

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // The field starts empty and LengthChanged only tells of later changes, so the button has to
    // be disabled here.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(buttons);

    connect(edit_key, &TSecretField::LengthChanged, this, [this](int length) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(length == int(TSecretField::Capacity));
    });
    // The length is tested again at the moment of accepting, so the dialog does not rely on the
    // button's state alone.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (edit_key->Length() == TSecretField::Capacity)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    edit_key->setFocus();
}

// Call it once, after exec(): whichever way it returns, the field is empty afterwards, and a
// second call gives nullopt.
std::optional<VolumeKey> TKeyDialog::TakeKey()
{
    // A full field does not count when the dialog was cancelled; it is cleared on this path too.
    if (result() != QDialog::Accepted || edit_key->Length() != TSecretField::Capacity) {
        edit_key->Clear();
        return std::nullopt;
    }
    // The key has to be made before Clear(), which removes the text it is read from.
    std::optional<VolumeKey> key = VolumeKey::FromText(edit_key->Text(), "the key typed");
    edit_key->Clear();
    return key;
}
