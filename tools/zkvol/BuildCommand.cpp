/*
 * Packs a folder into a new volume, with subfolders as folder nodes and files as table nodes.
 * RunBuild reads the arguments, Scanner flattens the tree into a depth-first list, and WriteVolume
 * turns that list into rows through VolumeWriter. A node names its parent by place in the list,
 * and WriteVolume translates this into final ids, since files left out get none. A file that
 * cannot be converted is noted and skipped, while a folder that cannot be scanned ends the build.
 * The volume is written under a temporary path until NewFile commits it.
 */
#include "Args.h"
#include "Command.h"
#include "DataProvider/connection/NameCompare.h"
#include "DataProvider/connection/ZkdbError.h"
#include "DataProvider/volume/VolumeFormat.h"
#include "DataProvider/volume/VolumeKey.h"
#include "GuiApplication.h"
#include "NodePictures.h"
#include "OutputFile.h"
#include "SheetDocuments.h"
#include "TerminalText.h"
#include "Utf.h"
#include "VolumeWriter.h"

#include <QGuiApplication>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// These ids follow from WriteVolume, which numbers the pictures from 1 in the order of
// NodePictures, so a change of that order has to be matched here.
constexpr std::int32_t ClosedFolderImage = 1; // the open folder follows it
constexpr std::int32_t TableImage = 3;

// A CSV file's encoding can be named in a file beside it, NAME.csv.encoding;
// such a file is read with the CSV and is no table of its own.
constexpr std::string_view EncodingSuffix = ".encoding";
constexpr std::uintmax_t MaxEncodingFileBytes = 256;

// One node to be, in depth-first order.
struct SourceNode
{
    fs::path path;
    std::string name;
    // The parent's place in the scanned list counted from 1, or 0 at the top level; it is not yet
    // the id that is written.
    std::int32_t parentId = 0;
    bool bFolder = false;
    std::optional<fs::path> encodingFile; // NAME.csv.encoding beside a CSV file
};

bool IsEncodingFile(const std::string& name)
{
    // Both endings are needed: a.csv.encoding qualifies, while notes.encoding is a file like
    // others. The first test also keeps the subtraction in the second from going below zero.
    return EndsWithName(name, EncodingSuffix) &&
           EndsWithName(name.substr(0, name.size() - EncodingSuffix.size()), ".csv");
}

// The encoding name a NAME.csv.encoding file holds (surrounding white space
// dropped); ToolError when it cannot be read or holds no plausible name.
std::string ReadEncodingName(const fs::path& path)
{
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path, MaxEncodingFileBytes);
    std::string name(bytes.begin(), bytes.end());
    const auto first = name.find_first_not_of(" \t\r\n");
    const auto last = name.find_last_not_of(" \t\r\n");
    // For " gb18030\r\n" first is 1 and last is 7, which leaves the seven characters "gb18030". A
    // file of white space alone gives an empty name and is refused below.
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        // isalnum is undefined for negative values, which a plain char above 0x7F can have, hence
        // the cast.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' ||
               c == ':';
    });
    if (!plain)
        throw ToolError(path.string() + " does not hold an encoding name");
    return name;
}

// Good for one scan, as the node list is moved out to the caller; vSkipped stays behind to be read
// afterwards. Errors other than a lone encoding file end the scan with a ToolError.
class Scanner
{
public:
    std::vector<SourceNode> Scan(const fs::path& root)
    {
        std::error_code ec;
        // The root counts as an ancestor too, so a link back to it is noticed at the first step.
        vAncestors.insert(fs::canonical(root, ec));
        ScanFolder(root, 0);
        return std::move(vNodes);
    }

private:
    void ScanFolder(const fs::path& dir, std::int32_t parentId)
    {
        std::vector<fs::path> entries;
        std::error_code ec;
        // The listing is gathered in full first, because the iterator gives entries in no set
        // order, and without the sort the node and table numbers could differ between runs. An
        // error ends the loop through ec and is thrown below, so a partial listing is not used.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            entries.push_back(it->path());
        if (ec)
            throw ToolError("cannot read " + dir.string() + ": " + ec.message());
        // Byte order of the names, as the file system spells them.
        std::sort(entries.begin(), entries.end(), [](const fs::path& a, const fs::path& b) {
            return a.filename().native() < b.filename().native();
        });

        // Sidecar encoding files by the name of the CSV file they belong to.
        std::map<std::string, fs::path> encodingFiles;
        for (const fs::path& entry : entries) {
            const std::string name = entry.filename().native();
            // Only a regular file counts, so a folder that happens to be named a.csv.encoding is
            // scanned as a folder.
            if (!name.starts_with('.') && IsEncodingFile(name) &&
                fs::is_regular_file(fs::status(entry, ec)))
                encodingFiles.emplace(name.substr(0, name.size() - EncodingSuffix.size()), entry);
        }

        for (const fs::path& entry : entries) {
            const std::string name = entry.filename().native();
            if (name.starts_with('.'))
                continue;
            // The suffix has nine characters, and the size test keeps shorter names from wrapping
            // around. Cutting nine characters off some other name can also give "a.csv", so the
            // path found must be this very entry.
            if (const auto sidecar = encodingFiles.find(name.substr(
                    0, name.size() >= EncodingSuffix.size() ? name.size() - EncodingSuffix.size()
                                                            : 0));
                sidecar != encodingFiles.end() && sidecar->second == entry) {
                const fs::path csv = dir / sidecar->first;
                // An encoding file without its CSV does not stop the build, but it is reported and
                // it changes the exit status.
                if (!fs::is_regular_file(fs::status(csv, ec)))
                    vSkipped.push_back(entry.string() + ": no " + sidecar->first +
                                       " beside it to read in its encoding");
                continue;
            }
            if (!zksheet::isValidUtf8(name.data(), name.size()))
                throw ToolError("a name is not valid UTF-8 in " + dir.string());
            // status follows symbolic links, so a link is treated as what it points to, and a
            // folder can lead back to itself.
            const fs::file_status status = fs::status(entry, ec);
            if (ec)
                throw ToolError("cannot read " + entry.string() + ": " + ec.message());
            if (fs::is_directory(status)) {
                const fs::path real = fs::canonical(entry, ec);
                if (ec)
                    throw ToolError("cannot read " + entry.string() + ": " + ec.message());
                // Only folders on the way down to this one are compared. Two links to one folder
                // side by side are both scanned, while a link to an ancestor would never end.
                if (vAncestors.contains(real))
                    throw ToolError(entry.string() + " leads back into a folder it is in");
                vNodes.push_back(SourceNode{entry, name, parentId, true, std::nullopt});
                // Taken right after the push, when the size is this folder's place counted from 1;
                // the recursion below adds more nodes.
                const auto id = static_cast<std::int32_t>(vNodes.size());
                vAncestors.insert(real);
                ScanFolder(entry, id);
                // The set holds only the current path, so a folder leaves it once its contents are
                // done.
                vAncestors.erase(real);
            } else if (fs::is_regular_file(status)) {
                const std::string stem = entry.filename().stem().native();
                // "report.csv" becomes the node "report", but its encoding file is looked up under
                // the full name. Names need not be unique: a.csv and a.xlsx in one folder both
                // become "a".
                SourceNode node{entry, stem.empty() ? name : stem, parentId, false, std::nullopt};
                if (const auto sidecar = encodingFiles.find(name); sidecar != encodingFiles.end())
                    node.encodingFile = sidecar->second;
                vNodes.push_back(std::move(node));
            } else {
                throw ToolError(entry.string() + " is neither a folder nor a regular file");
            }
        }
    }

public:
    std::vector<std::string> vSkipped; // what was left out, and why

private:
    std::vector<SourceNode> vNodes;
    // Canonical paths of the folders now being scanned, from the root down.
    std::set<fs::path> vAncestors;
};

struct BuildCounts
{
    std::size_t folders = 0;
    std::size_t tables = 0;
    std::size_t skipped = 0;
};

// The stored bytes of a file: a sheet document for the sheet forms, the
// file itself otherwise. ToolError naming the file when it cannot be.
std::vector<std::uint8_t> StoredBytes(const SourceNode& source, std::ostream& notes)
{
    auto bytes = ReadWholeFile(source.path);
    const auto form = SheetSourceOf(source.path);
    if (!form)
        return bytes;
    std::string encoding;
    // An encoding file is read only for a source that is converted as CSV.
    if (source.encodingFile && *form == SheetSource::Csv) {
        try {
            encoding = ReadEncodingName(*source.encodingFile);
        } catch (const ToolError& e) {
            // Thrown again with the CSV file in front, so that the note names the table that was
            // left out and not just the file beside it.
            throw ToolError(source.path.string() + ": " + e.what());
        }
    }
    return ConvertSheetSource(*form, bytes, source.name, source.path.string(), notes, encoding);
}

// A file that cannot be read or converted is named on `notes` and left out;
// the rest is written.
BuildCounts WriteVolume(VolumeWriter& writer, const std::vector<SourceNode>& nodes,
                        std::ostream& notes)
{
    std::int32_t imageId = 1;
    for (const auto& png : NodePictures())
        writer.AddPicture(imageId++, VolumeBytes(png));

    BuildCounts counts;
    std::int32_t nodeId = 0;
    // Node ids stay dense when files are left out: a folder's id by its
    // position in `nodes` (parents are always folders).
    std::vector<std::int32_t> folderIds(nodes.size() + 1, 0);
    // Entry 0 of folderIds stays 0 and serves the top level. Say the list is a folder, a broken
    // file, a second folder and a file in it with parentId 3: the second folder gets node id 2,
    // folderIds[3] is 2, and the last file is written with parent 2.
    for (std::size_t at = 0; at < nodes.size(); ++at) {
        const SourceNode& source = nodes[at];
        std::int32_t objectId = 0;
        if (source.bFolder) {
            ++counts.folders;
        } else {
            std::vector<std::uint8_t> bytes;
            // The bytes are made before any number is given out, so a skipped file uses up neither
            // a table number nor a node id. Only ToolError is caught; a failure of the database
            // ends the whole build.
            try {
                bytes = StoredBytes(source, notes);
            } catch (const ToolError& e) {
                notes << "zkvol: skipped " << TerminalSafe(e.what()) << '\n';
                ++counts.skipped;
                continue;
            }
            // Tables count from 1, and folders keep the object id 0.
            objectId = static_cast<std::int32_t>(++counts.tables);
            writer.AddObject(objectId, VolumeBytes(bytes));
        }
        ++nodeId;
        folderIds[at + 1] = nodeId;
        writer.AddNode({.id = nodeId,
                        .parentId = folderIds[size_t(source.parentId)],
                        .type = source.bFolder ? FolderNodeType : TableNodeType,
                        .imageId = source.bFolder ? ClosedFolderImage : TableImage,
                        .name = source.name,
                        .objectId = objectId,
                        .treeId = ProjectTreeId});
    }
    writer.Commit();
    return counts;
}

std::optional<int> ParsePageSize(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    const int size = ParseInt32(*text, "--page-size");
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 5000 & 4999
    // is 4992 and is refused.
    if (size < 512 || size > 32768 || (size & (size - 1)) != 0)
        throw UsageError("--page-size must be a power of two from 512 to 32768");
    return size;
}

} // namespace

int RunBuild(std::span<const std::string> args, CommandIo& io)
{
    const auto app = EnsureGuiApplication(); // CSV widths are measured in fonts
    ArgList list(args);
    const bool bNoKey = list.TakeFlag("--no-key");
    const auto out = list.TakeOption("-o");
    const std::optional<int> pageSize = ParsePageSize(list.TakeOption("--page-size"));
    const auto positionals = list.Positionals(1);
    if (!out)
        throw UsageError("-o OUT.zkv4 is required");
    const fs::path source(positionals[0]);
    if (!fs::is_directory(source))
        throw ToolError(source.string() + " is not a folder");

    std::optional<VolumeKey> key;
    if (!bNoKey)
        key.emplace(VolumeKey::FromEnvironment());
    RefuseExisting(*out);
    Scanner scanner;
    const std::vector<SourceNode> nodes = scanner.Scan(source);
    for (const std::string& skipped : scanner.vSkipped)
        io.err << "zkvol: skipped " << TerminalSafe(skipped) << '\n';
    // Ids are signed 32-bit numbers, so the list must not be longer than their largest value.
    if (nodes.size() > 0x7fffffff)
        throw ToolError("too many entries for one volume");

    NewFile file(*out);
    BuildCounts counts;
    {
        // The block ends the writer's life before the file gets its final name. When an exception
        // passes through, the database is likewise closed before file is destroyed.
        const std::string_view keyBytes =
            key ? std::string_view(reinterpret_cast<const char*>(key->Data()), VolumeKey::Size)
                : std::string_view();
        VolumeWriter writer(
            file.TempPath(), keyBytes,
            {.bKeyedIds = true, .bTreeIndex = true, .pageSize = pageSize, .bJournal = true});
        // keyBytes looks into key, so the key can go only after the writer has been constructed,
        // and keyBytes must not be used from here on.
        key.reset();
        counts = WriteVolume(writer, nodes, io.err);
    }
    file.Commit();
    io.out << *out << ": " << counts.folders << " folders, " << counts.tables << " tables\n";
    // Files left out by the scan and by the conversion both count, and the volume has its final
    // name by then even when the status is not ExitOk.
    return counts.skipped + scanner.vSkipped.size() == 0 ? ExitOk : ExitNotFound;
}
