#include "KeySession.h"

#include "ErrorHints.h"
#include "KeyDialog.h"
#include "ZkdbError.h"

#include <zkdb.h>

#include <cstdlib>

namespace {

bool KeyInEnvironment()
{
    return std::getenv(VolumeKey::EnvKey) || std::getenv(VolumeKey::EnvKeyFile);
}

// The engine cannot tell a wrong key from a file that is no volume.
bool WrongKey(const EZKDBError& error)
{
    return (error.Code() & 0xff) == SQLITE_NOTADB;
}

QString Problem(const EZKDBError& error)
{
    return ErrorHint(error) + u'\n' + QString::fromStdString(error.Cause());
}

} // namespace

TKeySession::TKeySession(QWidget* dialogParent) : pParent(dialogParent) {}

bool TKeySession::Run(const std::function<void(const VolumeKey&)>& open)
{
    if (KeyInEnvironment()) {
        const VolumeKey fromEnvironment = VolumeKey::FromEnvironment();
        open(fromEnvironment);
        return true;
    }
    QString problem;
    if (key) {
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

std::optional<VolumeKey> TKeySession::Ask(const QString& problem) const
{
    TKeyDialog dialog(pParent, problem);
    dialog.exec();
    return dialog.TakeKey();
}
