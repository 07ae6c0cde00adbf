#pragma once

#include "DataProvider/volume/VolumeKey.h"

#include <QString>

#include <functional>
#include <optional>

class EVolumeKeyError;
class QWidget;

// The volume key for the windows. The environment's settings win when set;
// otherwise the user types the key once, and it is kept in memory for the
// rest of the run only: never stored, shown or logged, wiped when replaced
// and when this object goes.
class TKeySession
{
public:
    explicit TKeySession(QWidget* dialogParent);

    // Runs open with a key. A key of this run that the volume does not take
    // (wrong key, or not a volume) asks again, saying why, until open succeeds
    // or the user cancels. false: cancelled, open never succeeded. A key file
    // that others may read is refused in a box that names the fix and offers
    // the prompt, whose key then stands in for the file for the rest of the run.
    // A key from the environment that the volume does not take is reported
    // in a box that offers the prompt; the key typed there is tried on the
    // same volume at once (file names it in the box).
    bool Run(const std::function<void(const VolumeKey&)>& open, const QString& file = {});

    bool HasKey() const noexcept { return key.has_value(); }

private:
    std::optional<VolumeKey> Ask(const QString& problem) const;
    // True when the user chose to type the key.
    bool OfferPrompt(const EVolumeKeyError& error) const;
    // The error box for a key the volume does not take, with 输入密钥…;
    // true when the user chose to type a key.
    bool OfferRetype(const QString& file) const;

    QWidget* pParent;
    std::optional<VolumeKey> key;
};
