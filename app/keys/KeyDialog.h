#pragma once

#include "DataProvider/volume/VolumeKey.h"

#include <QDialog>

#include <optional>

class QDialogButtonBox;
class QLabel;
class TSecretField;

// Asks for the volume key: 16 printable ASCII characters, typed into a masked
// field. problem, when given, says why it asks again.
class TKeyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TKeyDialog(QWidget* parent, const QString& problem = {});

    // The key typed, once the dialog was accepted; the field is wiped.
    std::optional<VolumeKey> TakeKey();

    TSecretField* edit_key = nullptr;
    QLabel* label_problem = nullptr;
    QDialogButtonBox* buttons = nullptr;
};
