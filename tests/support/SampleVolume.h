// The sample volume the window tests open, and the pictures and documents it
// is made of.
#pragma once

#include "VolumeFixture.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <vector>

namespace zktest {

Bytes PngBytes(QColor colour, int width = 16, int height = 16);

// A document of the given sheets (their names), each with a few cells and with
// column labels off and row labels on, so that applying the viewer's settings shows.
QByteArray SheetDocument(const std::vector<QString>& sheetNames);

// The sample volume most window tests open:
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

} // namespace zktest
