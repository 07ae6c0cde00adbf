/*
 * Chooses the type word, folders first: a folder named a.zkv4 stays a folder, while a file A.ZKV4
 * counts as a volume.
 */
#include "app/errors/FileTypeNames.h"

#include <QFileInfo>

QString TFileTypeNames::type(const QFileInfo& info) const
{
    if (info.isDir())
        return QStringLiteral("文件夹");
    if (info.suffix().compare(QLatin1String("zkv4"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("组卷文件");
    if (!info.suffix().isEmpty())
        return QStringLiteral("%1 文件").arg(info.suffix());
    return QStringLiteral("文件");
}
