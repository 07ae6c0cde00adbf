// The bookmarks of a written PDF, read back with qpdf.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace zktest {

struct PdfBookmark
{
    std::string title;
    int depth = 0; // 0 for a top-level bookmark
    int page = 0;  // from 1; 0 when it leads to no page of the file
    bool operator==(const PdfBookmark&) const = default;
};

std::ostream& operator<<(std::ostream& os, const PdfBookmark& b);

// The outline in preorder (each bookmark before its children); empty when the
// file cannot be read, so that a test fails on the value.
std::vector<PdfBookmark> PdfOutline(const std::filesystem::path& pdf);

// The shape of an outline too large for qpdf's object model (which holds a
// million bookmarks in gigabytes), found by scanning the file for outline
// items written as plain objects, as this system writes them.
struct PdfOutlineShape
{
    std::size_t bookmarks = 0;
    int deepest = -1; // the depth of the deepest bookmark, 0 at the top
    std::string deepestTitle;
    std::vector<std::string> topTitles;
};
PdfOutlineShape ScanPdfOutline(const std::filesystem::path& pdf);

// The label of every page as a reader's page box shows it (its number from
// 1 where the file gives none); empty when the file cannot be read.
std::vector<std::string> PdfPageLabels(const std::filesystem::path& pdf);

} // namespace zktest
