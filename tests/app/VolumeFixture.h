// Small volumes for the viewer's tests, written through the engine under a
// test key, and the pictures and documents they hold.
#pragma once

#include "TempFolder.h"

#include <QByteArray>
#include <QColor>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace apptest {

inline const std::string TestKey = "zkviewer-test-k1";

using Bytes = std::vector<std::uint8_t>;

struct NodeRow
{
    std::int32_t id = 0;
    std::int32_t parentId = 0;
    std::int32_t type = 2;
    std::int32_t imageId = 3;
    std::optional<std::string> name; // nullopt: NULL
    std::int32_t objectId = 0;
    std::int32_t treeId = 1;
};

struct ImageRow
{
    std::int32_t id = 0;
    std::optional<Bytes> image; // nullopt: NULL
};

struct ObjectRow
{
    std::int32_t id = 0;
    std::optional<QByteArray> data; // nullopt: NULL
};

struct VolumeSpec
{
    std::vector<ImageRow> images;
    std::vector<NodeRow> nodes;
    std::vector<ObjectRow> objects;
    bool bIndex = true; // an index on (treeid, parentid), as the builder makes
};

// Writes a new volume file enciphered under key.
void WriteVolume(const std::filesystem::path& file, const VolumeSpec& spec,
                 const std::string& key = TestKey);

// Runs SQL on a volume through a connection of its own, as another program
// changing the file under the viewer would.
void ExecOnVolume(const std::filesystem::path& file, const std::string& sql,
                  const std::string& key = TestKey);

Bytes PngBytes(QColor colour, int width = 16, int height = 16);

// A document of the given sheets (their names), each with a few cells and with
// column labels off and row labels on, so that applying the viewer's settings shows.
QByteArray SheetDocument(const std::vector<QString>& sheetNames);

// The sample volume most tests open:
//   1 一号楼 (folder)            9 顶层空 (folder, no children)
//     3 基础 (folder)            10 三页表 (table of 3 sheets)
//       5 开工报告 (table)       12 坏图 (picture 4: not a PNG)
//       6 验槽记录 (NULL data)   13 大图 (picture 7: 32 x 32)
//     4 空目录 (folder, empty)   14 两页表 (table of 2 sheets)
//   2 竣工资料 (folder)          15 负号 (object id -1)
//     7 NULL name (no row)       16 无图 (picture 0)
//     8 封面 (empty data)        and 11 in tree 2, never shown.
// Pictures, by position: red closed folder, green open folder, blue table,
// not a PNG, NULL, empty, yellow 32 x 32; their ids are not positions.
VolumeSpec SampleVolume();

using zktest::TempFolder;

} // namespace apptest
