// zkvol export: a stored table printed to PDF through the control's printing.
#include "Args.h"
#include "Command.h"
#include "OutputFile.h"
#include "PrintToPdf.h"
#include "SheetDocument.h"
#include "TerminalText.h"
#include "ToolSupport.h"
#include "Unit_DataBase.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Qt's notes about the desktop session (runtime folder, platform) mean nothing
// to a shell user; only real failures are worth a line.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "zkvol: %s\n", TerminalSafe(message.toStdString()).c_str());
}

// Fonts need a GUI application; a shell may have no display.
std::unique_ptr<QGuiApplication> EnsureGuiApplication()
{
    if (QCoreApplication::instance())
        return nullptr;
    qInstallMessageHandler(QuietQtMessages);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "zkvol";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

} // namespace

int RunExport(std::span<const std::string> args, CommandIo&)
{
    ArgList list(args);
    const bool bNoKey = list.TakeFlag("--no-key");
    const bool bOverlay = list.TakeFlag("--overlay");
    const bool bForce = list.TakeFlag("--force");
    const auto outPath = list.TakeOption("-o");
    const auto sheetArg = list.TakeOption("--sheet");
    const auto positionals = list.Positionals(2);
    const std::int32_t objectId = ParseInt32(positionals[1], "OBJECT_ID");
    if (!outPath)
        throw UsageError("missing -o OUT.pdf");
    std::optional<int> sheet;
    if (sheetArg)
        sheet = ParseInt32(*sheetArg, "--sheet");
    if (!bForce)
        RefuseExisting(*outPath);

    const auto db = OpenVolumeReadOnly(positionals[0], bNoKey);
    const auto data = db->GetObjectData(objectId);
    if (!data)
        throw ToolError("object " + positionals[1] + " has no document", ExitNotFound);
    const zksheet::DocumentResult doc = zksheet::readDocument(
        QByteArray(reinterpret_cast<const char*>(data->data()), qsizetype(data->size())));
    if (!doc)
        throw ToolError("object " + positionals[1] +
                        " is not a sheet document: " + doc.error.toStdString());
    std::vector<int> sheets;
    if (sheet) {
        if (*sheet < 0 || *sheet >= int(doc->sheets.size()))
            throw ToolError("object " + positionals[1] + " has no sheet " + *sheetArg +
                            " (it has " + std::to_string(doc->sheets.size()) + ")");
        sheets.push_back(*sheet);
    } else {
        for (int i = 0; i < int(doc->sheets.size()); ++i)
            sheets.push_back(i);
    }

    const auto app = EnsureGuiApplication();
    NewFile file(*outPath, bForce);
    QString error;
    if (!zksheet::printSheetsToPdf(*doc, sheets, QString::fromStdString(file.TempPath()), bOverlay,
                                   &error))
        throw ToolError("cannot print to " + *outPath + ": " + error.toStdString());
    file.Commit();
    return ExitOk;
}
