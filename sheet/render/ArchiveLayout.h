// What an archive's 案卷 holds besides its tables, and where: the cover, the
// list of its files (卷内目录), the closing note (卷内备考表), the number on
// every page of the files and the label of every page. Only the layout:
// pages are text lines and rules in document pixels (1/96 in) from the
// paper's top-left corner, for any writer to draw (ArchivePages paints them
// with QPainter). Needs a QGuiApplication for the fonts' measures.
#pragma once

#include "PageLabels.h"
#include "SheetPrinter.h"

#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace zksheet::render {

// The cover's fields, in the order the cover shows them.
inline constexpr int kArchiveFieldCount = 6;
const std::array<QString, kArchiveFieldCount>& archiveFieldNames();
// The index of a field's name; -1 for no field.
int archiveFieldIndex(const QString& name);

struct ArchiveCover
{
    // Per field of archiveFieldNames(); an empty one is a line to fill in by hand.
    std::array<QString, kArchiveFieldCount> fields;
};

// One table of the 案卷, in tree order.
struct ArchiveFile
{
    QString name;
    QStringList folders; // between the 案卷's own node and the table, from the top
    int firstPage = 0;   // its numbered pages, from 1; 0: it was left out
    int lastPage = 0;
    QString note; // 备注
};

// The 备注 of a table left out for its length.
QString archiveOverLimitNote();

// A line of text: its baseline starts at `origin`.
struct LayoutText
{
    QPointF origin;
    QString text;
    double pointSize = 10.5;
    bool bold = false;
};

struct LayoutRule
{
    QLineF line;
    double width = 1; // document pixels
};

struct LayoutPage
{
    QSizeF paper;
    std::vector<LayoutText> texts;
    std::vector<LayoutRule> rules;
};

// A4 portrait, in document pixels.
QSizeF archivePaper();

// The list's rows: 序号 from 1, 文件题名 the table's name, with its folder
// path before it where two tables share a name, 页次 the first page (the
// last row with pages gives its range, "37–41"), 备注.
struct ArchiveListRow
{
    QString number;
    QString title;
    QString pages;
    QString note;
};
std::vector<ArchiveListRow> archiveListRows(const std::vector<ArchiveFile>& files);

LayoutPage archiveCoverPage(const ArchiveCover& cover);
// As many pages as the rows need, the heading on each; text wraps in its
// cell and a row taller than a page goes on over the next.
std::vector<LayoutPage> archiveListPages(const std::vector<ArchiveListRow>& rows);
// numberedPages: the pages of the files.
LayoutPage archiveNotePage(long long numberedPages);

// The number of a file page on paper of `paper` whose table covers
// `printed` (both in document pixels): lower right, or lower left on the
// even pages when duplex, at a fixed margin from the edges; in the corner
// margin where that would cover the table (beside it, else below it, else
// in the paper's corner when the table leaves no margin at all).
LayoutText pageNumberMark(QSizeF paper, const QRectF& printed, int number, bool duplex);

// 封面; 目录-1 …; 1 … for the files' pages; 备考表.
std::vector<PageLabelRange> archivePageLabels(int listPages, int numberedPages);

// A whole 案卷's own pages: the cover, the list and the note, whose pages
// come in this order around the files' pages, the number of each file page
// and every page's label.
struct ArchiveVolumePages
{
    LayoutPage cover;
    std::vector<LayoutPage> list;
    LayoutPage note;
    std::vector<LayoutText> numbers; // per file page, in order
    std::vector<PageLabelRange> labels;
};
// files: the tables in tree order; filePages: the files' pages in order,
// where each table's own pages lie.
ArchiveVolumePages layoutArchiveVolume(const ArchiveCover& cover,
                                       const std::vector<ArchiveFile>& files,
                                       const std::vector<PrintedPageArea>& filePages, bool duplex);

} // namespace zksheet::render
