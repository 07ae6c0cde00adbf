#include "app/keys/KeySession.h"

#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/VolumeErrors.h"
#include "app/errors/ErrorBox.h"
#include "app/errors/ErrorHints.h"
#include "app/errors/ErrorPlace.h"
#include "app/keys/KeyDialog.h"

#include <QMessageBox>
#include <QPushButton>

#include <cstdlib>

namespace {

bool KeyInEnvironment()
{
    return std::getenv(VolumeKey::EnvKey) || std::getenv(VolumeKey::EnvKeyFile);
}

// The engine cannot tell a wrong key from a file that is no volume.
bool WrongKey(const EZKDBError& error)
{
    return error.Kind() == TZKDBErrorKind::WrongKeyOrForeign;
}

QString Problem(const EZKDBError& error)
{
    return ErrorHint(error) + u'\n' + QString::fromStdString(error.Cause());
}

} // namespace

TKeySession::TKeySession(QWidget* dialogParent) : pParent(dialogParent) {}

bool TKeySession::Run(const std::function<void(const VolumeKey&)>& open, const QString& file)
{
    QString problem;
    if (KeyInEnvironment()) {
        std::optional<VolumeKey> fromEnvironment;
        try {
            fromEnvironment.emplace(VolumeKey::FromEnvironment());
        } catch (const EVolumeKeyError& e) {
            if (e.Kind() != TZKDBErrorKind::KeyFileExposed)
                throw;
            // A key typed in this run stands in for a key file that others may
            // read; declined, the box has said all there is to say.
            if (!key && !OfferPrompt(e))
                return false;
        }
        if (fromEnvironment) {
            try {
                open(*fromEnvironment);
                return true;
            } catch (const EZKDBError& e) {
                if (!WrongKey(e))
                    throw;
                // Declined, the box has said all there is to say.
                if (!OfferRetype(file))
                    return false;
                problem = Problem(e);
            }
        }
    }
    if (key && problem.isEmpty()) {
        try {
            open(*key);
            return true;
        } catch (const EZKDBError& e) {
            if (!WrongKey(e))
                throw;
            problem = Problem(e);
        }
    }
    for (;;) {
        std::optional<VolumeKey> typed = Ask(problem);
        if (!typed)
            return false;
        try {
            open(*typed);
        } catch (const EZKDBError& e) {
            if (!WrongKey(e))
                throw;
            problem = Problem(e);
            continue;
        }
        // Only a key that opened a volume is kept; the one before is overwritten.
        key = std::move(*typed);
        return true;
    }
}

bool TKeySession::OfferPrompt(const EVolumeKeyError& error) const
{
    // Chinese first, the key file named, the exact English text below.
    const TErrorText text = DescribeError(std::make_exception_ptr(error));
    QMessageBox box(QMessageBox::Warning, AppTitle,
                    text.hint + u'\n' + QStringLiteral("密钥文件：") +
                        QString::fromStdString(error.KeyFile()),
                    QMessageBox::NoButton, pParent);
    box.setInformativeText(InformativeText(text));
    QPushButton* type = box.addButton(QStringLiteral("输入密钥(&K)..."), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(type);
    box.exec();
    return box.clickedButton() == type;
}

bool TKeySession::OfferRetype(const QString& file) const
{
    // The error box as any failure shows it, the file named, plus the way on.
    std::exception_ptr failure = std::current_exception();
    if (!file.isEmpty()) {
        try {
            RethrowInVolumeFile(file);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    const TErrorText text = DescribeError(failure);
    QMessageBox box(QMessageBox::Critical, AppTitle, HeadlineText(text), QMessageBox::NoButton,
                    pParent);
    box.setInformativeText(InformativeText(text));
    QPushButton* type = box.addButton(QStringLiteral("输入密钥(&K)..."), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(type);
    box.exec();
    return box.clickedButton() == type;
}

std::optional<VolumeKey> TKeySession::Ask(const QString& problem) const
{
    TKeyDialog dialog(pParent, problem);
    dialog.exec();
    return dialog.TakeKey();
}
