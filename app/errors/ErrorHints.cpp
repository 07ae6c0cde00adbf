/*
 * Maps a failure to the one line of Chinese advice that leads the error box. ErrorHint tests the
 * exception's type, from the cases with details of their own down to the provider's general error,
 * whose kind HintOfKind looks up in a table. An empty result is a valid answer: HeadlineText then
 * falls back on the message itself or on a general line.
 */
#include "app/errors/ErrorHints.h"

#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/VolumeErrors.h"

// what() stays the same for every such failure; the detail is kept apart in Cause(), which
// DescribeError puts on a line of its own.
ENotASheet::ENotASheet(const std::string& cause)
    : std::runtime_error("Not a sheet document"), strCause(cause)
{
}

namespace {

QString HintOfKind(TZKDBErrorKind kind)
{
    // There is no default, so a compiler that checks switches over enums can point out a kind
    // added without a hint. Other ends in the empty string below.
    switch (kind) {
    case TZKDBErrorKind::NotFound:
        return QStringLiteral("找不到组卷文件：它可能已被移走或删除，请重新选择文件。");
    case TZKDBErrorKind::NotAVolume:
        return QStringLiteral("这不是组卷文件：请打开 .zkv4 组卷文件。");
    case TZKDBErrorKind::PlainDatabase:
        return QStringLiteral("这是普通的 SQLite 数据库，不是组卷文件：请打开 .zkv4 组卷文件。");
    // One kind stands for two causes, so the hint names both. After a failed open, TKeySession
    // asks for another key for this kind alone and passes the rest on.
    case TZKDBErrorKind::WrongKeyOrForeign:
        return QStringLiteral("密钥不对，或者文件不是组卷文件：请检查密钥，或打开别的文件。");
    case TZKDBErrorKind::Damaged:
        return QStringLiteral("组卷文件已损坏：请向组卷的提供者要一份完好的文件。");
    case TZKDBErrorKind::CannotOpen:
        return QStringLiteral("无法读取这个文件：请检查文件的读取权限和路径。");
    case TZKDBErrorKind::Busy:
        return QStringLiteral("组卷文件正被别的程序使用：请等它用完或关闭它后再试。");
    case TZKDBErrorKind::Refused:
        return QStringLiteral("组卷文件不合要求，已拒绝打开：请向组卷的提供者要一份完好的文件。");
    case TZKDBErrorKind::ForeignFileBeside:
        return QStringLiteral("组卷文件旁的同名 -journal 不是日志文件：请移走它后再打开。");
    case TZKDBErrorKind::UnfinishedWrite:
        return QStringLiteral("组卷文件有一次没有写完的修改（旁边有 -journal "
                              "日志）：请先用写入它的程序恢复，再打开。");
    case TZKDBErrorKind::TooLong:
        return QStringLiteral("读取组卷文件用时过长，已停止：请向组卷的提供者要一份完好的文件。");
    case TZKDBErrorKind::ReadBudgetExceeded:
        return QStringLiteral(
            "组卷文件里的许多行共用同一份存储数据，要读的数据远远超过文件本身的大小，"
            "已停止，没有打印或写出任何内容：请向组卷的提供者要一份完好的文件。");
    case TZKDBErrorKind::OutOfMemory:
        return QStringLiteral("内存不足，读取没有完成：请关闭别的程序后再试。");
    case TZKDBErrorKind::KeyMissing:
        return QStringLiteral("没有配置好密钥：请设置 ZKVIEWER_VOLUME_KEY 或 "
                              "ZKVIEWER_VOLUME_KEY_FILE（16 个可打印 ASCII 字符）。");
    case TZKDBErrorKind::KeyFileExposed:
        return QStringLiteral("密钥文件别人也能读取，不能使用：请运行 chmod 600 修正它的权限。");
    case TZKDBErrorKind::Other:
        break;
    }
    return {};
}

// What a file that is certainly no volume is, as far as it can be told.
QString LooksLike(ENotAVolume::Kind kind)
{
    using Kind = ENotAVolume::Kind;
    // Each text is a clause without a full stop, because ErrorHint sets it into the middle of its
    // sentence at %1.
    switch (kind) {
    case Kind::NotRegularFile:
        return QStringLiteral("它不是普通文件");
    case Kind::EmptyFile:
        return QStringLiteral("它是空文件");
    case Kind::PlainSqlite:
        return QStringLiteral("它是没有加密的普通 SQLite 数据库");
    case Kind::ShorterThanPage:
        return QStringLiteral("它比组卷文件的一页还短");
    case Kind::PartialPage:
        return QStringLiteral("它的大小不是整数个页面");
    case Kind::ZipArchive:
        return QStringLiteral("它看起来是 ZIP 压缩包");
    case Kind::OfficeDocument:
        return QStringLiteral("它看起来是 Office 文档（Word、Excel 或 PowerPoint）");
    case Kind::PdfDocument:
        return QStringLiteral("它看起来是 PDF 文档");
    case Kind::Image:
        return QStringLiteral("它看起来是图片");
    }
    return {};
}

} // namespace

QString ErrorHint(const std::exception& error)
{
    // Comes before the general provider check so that the hint can say what the file looks like.
    // For an empty file it reads “这不是组卷文件：它是空文件。请打开 .zkv4 组卷文件。”
    if (const auto* notVolume = dynamic_cast<const ENotAVolume*>(&error))
        return QStringLiteral("这不是组卷文件：%1。请打开 .zkv4 组卷文件。")
            .arg(LooksLike(notVolume->What()));
    if (dynamic_cast<const ENotASheet*>(&error))
        return QStringLiteral("这个节点保存的不是表格，无法显示。");
    // The exposed key file has a case of its own because only this type knows the path to put into
    // the chmod command. Key errors of other kinds go on to the check below.
    if (const auto* key = dynamic_cast<const EVolumeKeyError*>(&error);
        key && key->Kind() == TZKDBErrorKind::KeyFileExposed)
        return QStringLiteral("密钥文件别人也能读取，不能使用：请运行 chmod 600 %1，"
                              "本次运行可以改为手动输入密钥。")
            .arg(QString::fromStdString(key->KeyFile()));
    if (const auto* provider = dynamic_cast<const EZKDBError*>(&error))
        return HintOfKind(provider->Kind());
    // A plain std::bad_alloc, for one, ends here: the out-of-memory hint belongs to the provider's
    // own error kind.
    return {};
}
