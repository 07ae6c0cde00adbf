#pragma once

#include <QFileIconProvider>

// The open dialog's type column in the viewer's language: 组卷文件 for
// volumes, 文件夹 for folders; other files keep the system's own words.
class TFileTypeNames : public QFileIconProvider
{
public:
    QString type(const QFileInfo& info) const override;
};
