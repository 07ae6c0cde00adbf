// zkvol sheet from-json|to-json|from-csv|from-xlsx|to-xlsx: the sheet document forms.
#include "Args.h"
#include "Command.h"
#include "GuiApplication.h"
#include "OutputFile.h"
#include "SheetDocument.h"
#include "SheetDocuments.h"

#include <QGuiApplication>

#include <QByteArray>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Commit comes last, so an exception from Write leaves before the target is put in place.
void WriteNew(const std::string& target, const std::vector<std::uint8_t>& bytes)
{
    NewFile file(target);
    file.Write(bytes);
    file.Commit();
}

} // namespace

// The first argument picks the branch and the rest go to a fresh ArgList. In each branch the
// options are taken before the positionals are asked for, and usage errors come before any file is
// read.
int RunSheet(std::span<const std::string> args, CommandIo& io)
{
    if (args.empty())
        throw UsageError("missing sheet command");
    const std::string& verb = args[0];
    ArgList list(args.subspan(1));
    if (verb == "from-json" || verb == "from-csv" || verb == "from-xlsx") {
        const auto outPath = list.TakeOption("-o");
        const auto encoding = verb == "from-csv" ? list.TakeOption("--encoding") : std::nullopt;
        const auto positionals = list.Positionals(1);
        if (!outPath)
            throw UsageError("missing -o DOC");
        // Refused here because an empty name is what ConvertSheetSource receives below when the
        // option is absent; it would pass silently as a request to detect the encoding.
        if (encoding && encoding->empty())
            throw UsageError("--encoding needs an encoding name");
        // Checked before the source is read, so an existing target costs no conversion.
        RefuseExisting(*outPath);
        const fs::path source = positionals[0];
        // The verb decides the form, whatever the file is called.
        const SheetSource form = verb == "from-json"  ? SheetSource::Json
                                 : verb == "from-csv" ? SheetSource::Csv
                                                      : SheetSource::Xlsx;
        // Held in a local until the branch returns, so that it spans the whole conversion; the
        // other two forms measure no text and go without it.
        const auto app = form == SheetSource::Csv ? EnsureGuiApplication() : nullptr;
        // The conversion is an argument, so it finishes before WriteNew starts and a malformed
        // source creates no output. For data/prices.csv the sheet is named prices, while messages
        // give the whole path.
        WriteNew(*outPath, ConvertSheetSource(form, ReadWholeFile(source), source.stem().string(),
                                              source.string(), io.err, encoding.value_or("")));
        return ExitOk;
    }
    if (verb == "to-xlsx") {
        const bool bForce = list.TakeFlag("--force");
        const auto outPath = list.TakeOption("-o");
        const auto positionals = list.Positionals(1);
        if (!outPath)
            throw UsageError("missing -o OUT.xlsx");
        if (!bForce)
            RefuseExisting(*outPath);
        // The flag is passed on as well, since the final replacement of an existing file is
        // decided there.
        WriteWorkbook(ReadWholeFile(positionals[0]), positionals[0], *outPath, bForce, io.err);
        return ExitOk;
    }
    if (verb == "to-json") {
        const auto positionals = list.Positionals(1);
        const auto bytes = ReadWholeFile(positionals[0]);
        const zksheet::DocumentResult doc = zksheet::readDocument(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        if (!doc)
            throw ToolError(positionals[0] + ": " + doc.error.toStdString());
        const QByteArray json = zksheet::documentToJson(*doc);
        // Written by length, exactly as produced, with no newline added.
        io.out.write(json.constData(), json.size());
        return ExitOk;
    }
    throw UsageError("unknown sheet command: " + verb);
}
