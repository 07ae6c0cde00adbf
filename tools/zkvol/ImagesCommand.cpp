#include "Args.h"
#include "Command.h"
#include "DataProvider/volume/Unit_DataBase.h"
#include "OutputFile.h"
#include "ToolSupport.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace {

constexpr std::int32_t ImageColumn = 1;

} // namespace

int RunImages(std::span<const std::string> args, CommandIo& io)
{
    ArgList list(args);
    const bool bNoKey = list.TakeFlag("--no-key");
    const auto positionals = list.Positionals(2);
    const std::filesystem::path dir(positionals[1]);

    const auto db = OpenVolumeReadOnly(positionals[0], bNoKey);
    const auto table = db->GetNodeImages();

    // Position k is the k-th row, as the tree's image list numbers them; a row
    // without data keeps its position but gives no file.
    std::vector<std::pair<std::string, const TBytes*>> files;
    for (int position = 0; !table->AtEnd(); table->MoveNext(), ++position) {
        const TBytes* image = table->GetBlob(ImageColumn);
        if (!image) {
            io.err << "zkvol: image " << position << " has no data; skipped\n";
            continue;
        }
        files.emplace_back((dir / (std::to_string(position) + ".png")).string(), image);
    }
    if (files.empty())
        throw ToolError("the volume has no node images", ExitNotFound);

    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        throw ToolError("cannot create " + dir.string() + ": " + ec.message());
    // Nothing is written when any file is in the way.
    for (const auto& [path, image] : files)
        RefuseExisting(path);
    for (const auto& [path, image] : files) {
        NewFile file(path);
        file.Write(*image);
        file.Commit();
    }
    return ExitOk;
}
