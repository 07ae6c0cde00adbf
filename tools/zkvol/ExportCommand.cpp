// zkvol export: a stored table printed to PDF through the control's printing.
#include "Args.h"
#include "Command.h"
#include "GuiApplication.h"
#include "OutputFile.h"
#include "PrintToPdf.h"
#include "SheetDocument.h"
#include "ToolSupport.h"
#include "Unit_DataBase.h"

#include <QGuiApplication>
#include <QStringList>

#include <cmath>

#include <memory>

int RunExport(std::span<const std::string> args, CommandIo&)
{
    ArgList list(args);
    const bool bNoKey = list.TakeFlag("--no-key");
    const bool bOverlay = list.TakeFlag("--overlay");
    const bool bForce = list.TakeFlag("--force");
    const auto outPath = list.TakeOption("-o");
    const auto sheetArg = list.TakeOption("--sheet");
    zksheet::PrintChoices choices;
    if (list.TakeFlag("--page-numbers"))
        choices.pageNumbers = true;
    if (const auto titles = list.TakeOption("--title-rows")) {
        choices.titleRows = ParseInt32(*titles, "--title-rows");
        if (*choices.titleRows < 0 || *choices.titleRows > zksheet::kMaxRows)
            throw UsageError("--title-rows must be 0 .. " + std::to_string(zksheet::kMaxRows));
    }
    if (const auto offset = list.TakeOption("--offset")) {
        // "X,Y" millimetres, for overlay output.
        const QStringList xy = QString::fromStdString(*offset).split(QLatin1Char(','));
        bool okX = false, okY = false;
        if (xy.size() == 2) {
            choices.overlayOffsetXMm = xy[0].toDouble(&okX);
            choices.overlayOffsetYMm = xy[1].toDouble(&okY);
        }
        const double lim = zksheet::kMaxOverlayOffsetMm;
        if (!okX || !okY || std::abs(choices.overlayOffsetXMm) > lim ||
            std::abs(choices.overlayOffsetYMm) > lim)
            throw UsageError("--offset takes X,Y in millimetres, each within ±" +
                             std::to_string(int(lim)));
    }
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
                                   &error, choices))
        throw ToolError("cannot print to " + *outPath + ": " + error.toStdString());
    file.Commit();
    return ExitOk;
}
