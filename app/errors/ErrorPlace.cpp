/*
 * Wraps the failure being handled in a place naming the file without its folders; call it only
 * inside a catch block.
 */
#include "app/errors/ErrorPlace.h"

#include <QFileInfo>

#include <exception>
#include <utility>

TErrorPlace::TErrorPlace(QString place)
    : std::runtime_error(place.toStdString()), strPlace(std::move(place))
{
}

void RethrowInVolumeFile(const QString& path)
{
    std::throw_with_nested(TErrorPlace(QStringLiteral("文件：") + QFileInfo(path).fileName()));
}
