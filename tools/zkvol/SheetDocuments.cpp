/*
 * Turns JSON, CSV or workbook bytes into the stored sheet document, and a stored document back
 * into a workbook. Callers read the source into memory, convert it there and write the result
 * themselves, except for the workbook export, which makes its own file. The library's error
 * results become ToolError with the origin in front, while remarks that do not stop the work go to
 * a notes stream. No state is kept between calls.
 */
#include "SheetDocuments.h"

#include "Command.h"
#include "CsvImport.h"
#include "OutputFile.h"
#include "PrintTextMeasure.h"
#include "SheetDocument.h"
#include "XlsxExport.h"
#include "XlsxImport.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Lower-cases byte by byte, so Book.XLSX gives .xlsx. The lambda takes unsigned char because
// tolower is undefined for negative values.
std::string LowerExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

} // namespace

// The size is asked for first, so an oversized file is refused before memory is allocated for it;
// a file of exactly maxBytes still passes. An empty file gives an empty vector.
std::vector<std::uint8_t> ReadWholeFile(const fs::path& path, std::uintmax_t maxBytes)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        throw ToolError("cannot read " + path.string() + ": " + ec.message());
    if (size > maxBytes)
        throw ToolError(path.string() + " is too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    // A file that shrank after its size was taken fails the read, and one that grew is caught by
    // peek finding another byte. A file that could not be opened ends here too.
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) ||
        in.peek() != std::ifstream::traits_type::eof())
        throw ToolError("cannot read " + path.string() + " (did it change while reading?)");
    return bytes;
}

// Only the last extension counts: prices.csv.txt gives none.
std::optional<SheetSource> SheetSourceOf(const fs::path& path)
{
    const std::string ext = LowerExtension(path);
    if (ext == ".json")
        return SheetSource::Json;
    if (ext == ".csv")
        return SheetSource::Csv;
    if (ext == ".xlsx" || ext == ".xlsm")
        return SheetSource::Xlsx;
    return std::nullopt;
}

std::vector<std::uint8_t> ConvertSheetSource(SheetSource form,
                                             const std::vector<std::uint8_t>& bytes,
                                             const std::string& sheetName,
                                             const std::string& origin, std::ostream& notes,
                                             const std::string& csvEncoding)
{
    // Wraps the caller's bytes without copying them, so they must stay alive and unchanged while
    // input is in use.
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                     qsizetype(bytes.size()));
    zksheet::DocumentResult doc;
    if (form == SheetSource::Xlsx) {
        zksheet::Result<zksheet::XlsxImport> book = zksheet::documentFromXlsx(input);
        if (!book)
            throw ToolError(origin + ": " + book.error.toStdString());
        // Notes are written only once the import has succeeded, before the document is serialised.
        for (const QString& note : book->notes)
            notes << "zkvol: " << origin << ": " << note.toStdString() << '\n';
        doc = zksheet::DocumentResult::success(std::move(book->document));
    } else if (form == SheetSource::Json) {
        doc = zksheet::documentFromJson(input);
    } else {
        // Column widths are measured in the fonts the table prints in.
        const zksheet::render::PrintTextMeasure measure;
        doc = zksheet::documentFromCsv(input, QString::fromStdString(sheetName), &measure,
                                       QByteArray::fromStdString(csvEncoding));
    }
    // Catches the JSON and CSV failures; a failed workbook has already thrown in its own branch.
    if (!doc)
        throw ToolError(origin + ": " + doc.error.toStdString());
    const QByteArray out = zksheet::writeDocument(*doc);
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

void WriteWorkbook(const std::vector<std::uint8_t>& bytes, const std::string& origin,
                   const std::string& target, bool bReplace, std::ostream& notes)
{
    // Read (and so checked) before anything is made on disk.
    const zksheet::DocumentResult doc = zksheet::readDocument(QByteArray::fromRawData(
        reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    if (!doc)
        throw ToolError(origin + ": " + doc.error.toStdString());
    // From here until Commit only the temporary file is written, so a failed export throws before
    // the target is touched.
    NewFile file(target, bReplace);
    // The exporter writes to the temporary path itself rather than through file.Write.
    const auto written = zksheet::writeXlsxFile(*doc, QString::fromStdString(file.TempPath()));
    if (!written)
        throw ToolError("cannot write " + target + ": " + written.error.toStdString());
    file.Commit();
    // Losses are not errors: they are reported after the commit, so each line describes a workbook
    // that is in place.
    for (const zksheet::XlsxLoss loss : *written)
        notes << "zkvol: " << target << ": the workbook cannot hold "
              << zksheet::xlsxLossText(loss).toStdString() << '\n';
}
