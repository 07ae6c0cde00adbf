#include "ErrorHints.h"

#include "ReadBudget.h"
#include "VolumeErrors.h"
#include "ZkdbError.h"

#include <zkdb.h>

ENotASheet::ENotASheet(const std::string& cause)
    : std::runtime_error("Not a sheet document"), strCause(cause)
{
}

QString ErrorHint(const std::exception& error)
{
    if (dynamic_cast<const ENotASheet*>(&error))
        return QStringLiteral("这个节点保存的不是表格，无法显示。");
    if (const auto* notVolume = dynamic_cast<const ENotAVolume*>(&error)) {
        if (notVolume->What() == ENotAVolume::Kind::PlainSqlite)
            return QStringLiteral(
                "这是普通的 SQLite 数据库，不是组卷文件：请打开 .zkv4 组卷文件。");
        return QStringLiteral("这不是组卷文件：请打开 .zkv4 组卷文件。");
    }
    if (dynamic_cast<const EVolumeRefused*>(&error))
        return QStringLiteral("组卷文件不合要求，已拒绝打开：请向组卷的提供者要一份完好的文件。");
    if (dynamic_cast<const EForeignFileBeside*>(&error))
        return QStringLiteral("组卷文件旁的同名 -journal 不是日志文件：请移走它后再打开。");
    if (dynamic_cast<const EVolumeKeyError*>(&error))
        return QStringLiteral("没有配置好密钥：请设置 ZKVIEWER_VOLUME_KEY 或 "
                              "ZKVIEWER_VOLUME_KEY_FILE（16 个可打印 ASCII 字符）。");
    if (dynamic_cast<const EReadBudgetExceeded*>(&error))
        return QStringLiteral(
            "组卷文件里的许多行共用同一份存储数据，要读的数据远远超过文件本身的大小，"
            "已停止，没有打印或写出任何内容：请向组卷的提供者要一份完好的文件。");
    const auto* engine = dynamic_cast<const EZKDBError*>(&error);
    if (!engine)
        return {};
    switch (engine->Code() & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("密钥不对，或不是组卷文件：请检查密钥，或打开别的文件。");
    case SQLITE_CORRUPT:
    case SQLITE_TOOBIG:
        return QStringLiteral("组卷文件已损坏：请向组卷的提供者要一份完好的文件。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法读取这个文件：请检查文件的读取权限和路径。");
    default:
        return {};
    }
}
