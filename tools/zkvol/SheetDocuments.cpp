#include "SheetDocuments.h"

#include "Command.h"
#include "SheetDocument.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t MaxSourceBytes = 1'000'000'000; // the engine's blob limit

std::string LowerExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

} // namespace

std::vector<std::uint8_t> ReadWholeFile(const fs::path& path)
{
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (ec)
        throw ToolError("cannot read " + path.string() + ": " + ec.message());
    if (size > MaxSourceBytes)
        throw ToolError(path.string() + " is too large");
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)) ||
        in.peek() != std::ifstream::traits_type::eof())
        throw ToolError("cannot read " + path.string() + " (did it change while reading?)");
    return bytes;
}

std::optional<std::vector<std::uint8_t>> ConvertSheetSource(const fs::path& path,
                                                            const std::vector<std::uint8_t>& bytes)
{
    const std::string ext = LowerExtension(path);
    if (ext != ".json" && ext != ".csv")
        return std::nullopt;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                     qsizetype(bytes.size()));
    const zksheet::DocumentResult doc =
        ext == ".json"
            ? zksheet::documentFromJson(input)
            : zksheet::documentFromCsv(input, QString::fromStdString(path.stem().string()));
    if (!doc)
        throw ToolError(path.string() + ": " + doc.error.toStdString());
    const QByteArray out = zksheet::writeDocument(*doc);
    return std::vector<std::uint8_t>(out.begin(), out.end());
}
