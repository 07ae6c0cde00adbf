#pragma once

#include <QString>

#include <stdexcept>

// Where a failure happened, in the user's terms ("文件：甲.zkv4"). A handler
// throws it with the failure nested inside (std::throw_with_nested), and the
// error box shows both.
class TErrorPlace : public std::runtime_error
{
public:
    explicit TErrorPlace(QString place);
    const QString& Place() const noexcept { return strPlace; }

private:
    QString strPlace;
};

// Rethrows the failure being handled, nested in the volume file's place.
[[noreturn]] void RethrowInVolumeFile(const QString& path);
