// zkvol export: a stored table printed to PDF through the control's printing,
// or written as a workbook.
#include "Args.h"
#include "BinaryReader.h"
#include "Command.h"
#include "DataProvider/volume/DocumentReads.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "ExportArchive.h"
#include "ExportArgs.h"
#include "GuiApplication.h"
#include "OutputFile.h"
#include "PrintToPdf.h"
#include "SheetDocument.h"
#include "SheetDocuments.h"
#include "ToolSupport.h"

#include <QGuiApplication>

#include <memory>

// Prints one stored table, or hands over to the archive export before any argument is taken, since
// that parses the same arguments itself. A workbook leaves early with the raw document bytes; a
// PDF goes on to decode the document, choose sheets, count pages and print.
int RunExport(std::span<const std::string> args, CommandIo& io)
{
    if (IsArchiveExport(args))
        return RunExportArchive(args, io);
    ArgList list(args);
    const ExportArgs common = TakeExportArgs(list);
    const bool bXlsx = list.TakeFlag("--xlsx");
    const auto sheetArg = list.TakeOption("--sheet");
    const auto positionals = list.Positionals(2);
    const bool bOverlay = common.bOverlay;
    const bool bForce = common.bForce;
    const zksheet::PrintChoices& choices = common.choices;
    const int maxPages = common.maxPages;
    const auto& outPath = common.outPath;
    const std::int32_t objectId = ParseInt32(positionals[1], "OBJECT_ID");
    // Checked here and not in TakeExportArgs, because the wording depends on --xlsx.
    if (!outPath)
        throw UsageError(bXlsx ? "missing -o OUT.xlsx" : "missing -o OUT.pdf");
    // A workbook holds every sheet and is not printed.
    if (bXlsx && (bOverlay || common.bPdfA || sheetArg || choices != zksheet::PrintChoices{}))
        throw UsageError("--xlsx takes none of --sheet, --overlay, --pdfa and the page options");
    std::optional<int> sheet;
    if (sheetArg)
        sheet = ParseInt32(*sheetArg, "--sheet");
    // Stops before the volume is opened and the document read.
    if (!bForce)
        RefuseExisting(*outPath);

    const auto db = OpenVolumeReadOnly(positionals[0], common.bNoKey);
    TDocumentReads reads(*db);
    const auto data = reads.Read(objectId);
    if (!data)
        throw ToolError("object " + positionals[1] + " has no document", ExitNotFound);
    if (bXlsx) {
        WriteWorkbook(*data, "object " + positionals[1], *outPath, bForce, io.err);
        return ExitOk;
    }
    const zksheet::DocumentResult doc = zksheet::readDocument(
        QByteArray(reinterpret_cast<const char*>(data->data()), qsizetype(data->size())));
    if (!doc)
        throw ToolError("object " + positionals[1] + ": " +
                        zksheet::notDocumentReason(doc.error).toStdString());
    std::vector<int> sheets;
    if (sheet) {
        // Sheets count from 0, so a document with three takes 0 to 2. The range is known only once
        // the document has been decoded.
        if (*sheet < 0 || *sheet >= int(doc->sheets.size()))
            throw ToolError("object " + positionals[1] + " has no sheet " + *sheetArg +
                            " (it has " + std::to_string(doc->sheets.size()) + ")");
        sheets.push_back(*sheet);
    } else {
        for (int i = 0; i < int(doc->sheets.size()); ++i)
            sheets.push_back(i);
    }

    // Made before the first call into the rendering code, the page count included.
    const auto app = EnsureGuiApplication();
    // Counted before the output file is made, so a refused document leaves no temporary file. The
    // limit itself is allowed: with a limit of 100, 100 pages print and 101 do not.
    if (const long long pages = zksheet::render::printedPageCount(*doc, sheets, bOverlay, choices);
        pages > maxPages)
        throw ToolError("object " + positionals[1] + ": " +
                        zksheet::render::pageLimitText(pages, maxPages).toStdString() +
                        " (--max-pages N sets the limit)");
    // Printing goes to the temporary path; if it fails, the exception destroys file uncommitted
    // and whatever stood at the target is untouched.
    NewFile file(*outPath, bForce);
    QString error;
    if (!zksheet::render::printSheetsToPdf(*doc, sheets, QString::fromStdString(file.TempPath()),
                                           bOverlay, &error, choices, common.bPdfA, maxPages))
        throw ToolError("cannot print to " + *outPath + ": " + error.toStdString());
    file.Commit();
    return ExitOk;
}
