/*
 * Builds the sample volume in memory as a VolumeSpec, with real PNG pictures and serialised sheet
 * documents beside broken, NULL and empty ones. Nodes refer to pictures by position in the image
 * list, counted from 1, and to documents by object id, so inserting or reordering pictures changes
 * what the nodes show.
 */
#include "SampleVolume.h"

#include "SheetDocument.h"

#include <QBuffer>
#include <QImage>

namespace zktest {

Bytes PngBytes(QColor colour, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes straight into bytes, which is declared first so that it outlives the
    // buffer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return Bytes(bytes.begin(), bytes.end());
}

QByteArray SheetDocument(const std::vector<QString>& sheetNames)
{
    zksheet::Document doc;
    for (const QString& name : sheetNames) {
        zksheet::Sheet sheet;
        sheet.name = name;
        sheet.cols = 4;
        sheet.rows = 6;
        sheet.showTopLabel = false;
        sheet.showSideLabel = true;
        zksheet::Cell title;
        // Column and row are left at their defaults here; the second cell sets its own.
        title.text = name;
        title.input = zksheet::kInputOverlayText;
        sheet.setCell(title);
        zksheet::Cell value;
        value.col = 1;
        value.row = 1;
        value.text = QStringLiteral("42");
        value.number = 42;
        sheet.setCell(value);
        doc.sheets.push_back(std::move(sheet));
    }
    return zksheet::writeDocument(doc);
}

VolumeSpec SampleVolume()
{
    VolumeSpec v;
    v.images = {
        {10, PngBytes(Qt::red)},
        {20, PngBytes(Qt::green)},
        {30, PngBytes(Qt::blue)},
        {40, Bytes{'n', 'o', 't', ' ', 'p', 'n', 'g'}},
        {50, std::nullopt},
        {60, Bytes{}},
        {70, PngBytes(Qt::yellow, 32, 32)},
    };
    // Read as id, parent, type, picture, name, object and, where given, tree.
    v.nodes = {
        {1, 0, 1, 1, "一号楼", 0},     {2, 0, 1, 1, "竣工资料", 0},   {3, 1, 1, 1, "基础", 0},
        {4, 1, 1, 1, "空目录", 0},     {5, 3, 2, 3, "开工报告", 1},   {6, 3, 2, 3, "验槽记录", 2},
        {7, 2, 2, 3, std::nullopt, 3}, {8, 2, 2, 3, "封面", 4},       {9, 0, 1, 1, "顶层空", 0},
        {10, 0, 2, 3, "三页表", 5},    {11, 0, 1, 1, "别的树", 0, 2}, {12, 0, 2, 4, "坏图", 0},
        {13, 0, 2, 7, "大图", 0},      {14, 0, 2, 3, "两页表", 6},    {15, 0, 2, 3, "负号", -1},
        {16, 0, 2, 0, "无图", 0},
    };
    // There is no object 3, although node 7 refers to it: that is the case of a missing row, as
    // distinct from the NULL of 2 and the empty data of 4.
    v.objects = {
        {1, SheetDocument({QStringLiteral("开工报告")})},
        {2, std::nullopt},
        {4, QByteArray()},
        {5,
         SheetDocument({QStringLiteral("封面"), QStringLiteral("正文"), QStringLiteral("附表")})},
        {6, SheetDocument({QStringLiteral("甲"), QStringLiteral("乙")})},
    };
    return v;
}

} // namespace zktest
