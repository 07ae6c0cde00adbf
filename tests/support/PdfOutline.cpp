/*
 * Reads back the outline and the page labels of a PDF, two ways. PdfOutline and PdfPageLabels each
 * load the file into a qpdf object tree and turn a standard exception into an empty result.
 * ScanPdfOutline instead searches the raw bytes for fixed spellings, collects the items with their
 * parents' object numbers, and works out the depths afterwards. It therefore depends on the exact
 * spacing of the written objects, and a number that does not parse leaves it as an exception.
 */
#include "PdfOutline.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QString>

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zktest {

std::ostream& operator<<(std::ostream& os, const PdfBookmark& b)
{
    // Two spaces per level: a bookmark at depth 2 on page 3 prints as four spaces, its title and "
    // @3".
    return os << std::string(size_t(b.depth) * 2, ' ') << b.title << " @" << b.page;
}

std::vector<PdfBookmark> PdfOutline(const std::filesystem::path& path)
{
    std::vector<PdfBookmark> out;
    try {
        QPDF pdf;
        pdf.processFile(path.string().c_str());
        // Page objects by identity, since a destination names its page by reference. The counter
        // is raised before it is stored, so the first page is 1 and 0 stays free for "no page".
        std::map<QPDFObjGen, int> pageNumber;
        int n = 0;
        for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
            pageNumber[page.getObjectHandle().getObjGen()] = ++n;
        // The items are followed by their /First and /Next links with a
        // stack of our own: qpdf's outline helper stops at a depth of 50, and
        // an outline may be as deep as a tree.
        const auto pageOf = [&](QPDFObjectHandle item) {
            QPDFObjectHandle dest = item.getKey("/Dest");
            // A bookmark may hold its target directly or inside an action. A target that is still
            // not an array, such as a named destination, counts as leading to no page.
            if (!dest.isArray() && item.getKey("/A").isDictionary())
                dest = item.getKey("/A").getKey("/D");
            if (!dest.isArray() || dest.getArrayNItems() == 0)
                return 0;
            const auto page = pageNumber.find(dest.getArrayItem(0).getObjGen());
            return page == pageNumber.end() ? 0 : page->second;
        };
        // Objects already visited. Links that run in a circle end here instead of looping forever.
        std::set<QPDFObjGen> seen;
        std::vector<std::pair<QPDFObjectHandle, int>> stack; // the next item of each level
        QPDFObjectHandle root = pdf.getRoot().getKey("/Outlines");
        if (root.isDictionary())
            stack.emplace_back(root.getKey("/First"), 0);
        while (!stack.empty()) {
            // Copied, not referenced: the pop below destroys the entry on the stack.
            auto [item, depth] = stack.back();
            stack.pop_back();
            if (!item.isDictionary() || !seen.insert(item.getObjGen()).second)
                continue;
            out.push_back({item.getKey("/Title").getUTF8Value(), depth, pageOf(item)});
            // The sibling goes in first so that the child comes off first, which gives the
            // preorder. A missing link is pushed as a null object and dropped by the dictionary
            // test above.
            stack.emplace_back(item.getKey("/Next"), depth);
            stack.emplace_back(item.getKey("/First"), depth + 1);
        }
    } catch (const std::exception&) {
        // Bookmarks gathered before the failure are dropped too.
        return {};
    }
    return out;
}

namespace {

// A PDF text string written as <FEFF…>, UTF-16BE in hex, as UTF-8.
std::string HexTitle(std::string_view hex)
{
    QString text;
    // Starts at 4 to skip the FEFF mark: "FEFF4E00" gives the single unit 0x4E00. Surrogate pairs
    // need no care, as both halves are appended to a UTF-16 string.
    for (std::size_t i = 4; i + 4 <= hex.size(); i += 4)
        text += QChar(char16_t(std::stoul(std::string(hex.substr(i, 4)), nullptr, 16)));
    return text.toStdString();
}

} // namespace

PdfOutlineShape ScanPdfOutline(const std::filesystem::path& path)
{
    PdfOutlineShape shape;
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto numberBefore = [&](std::size_t at) {
        // "N 0 obj\n" just before `at`.
        const std::size_t obj = file.rfind(" 0 obj", at);
        // For "\n12 0 obj\n<< /Title" this cuts out "12". Only objects of generation 0 match.
        const std::size_t start = file.rfind('\n', obj);
        return std::stoi(file.substr(start + 1, obj - start - 1));
    };
    const std::size_t outlines = file.find("<< /Type /Outlines");
    if (outlines == std::string::npos)
        return shape;
    const int root = numberBefore(outlines);
    std::unordered_map<int, int> index; // object number to item
    std::vector<int> parent;            // object numbers
    std::vector<std::string> titles;    // in hex
    for (std::size_t at = file.find("<< /Title <"); at != std::string::npos;
         at = file.find("<< /Title <", at + 1)) {
        // The search text has its last "<" at offset 10, so open is the bracket and the hex digits
        // start one further.
        const std::size_t open = at + 10, close = file.find('>', open);
        const std::size_t up = file.find("/Parent ", close);
        if (close == std::string::npos || up == std::string::npos)
            break;
        // Taken before the push, so the size is the position this item is about to get; parent and
        // titles stay parallel.
        index[numberBefore(at)] = int(parent.size());
        // The twelve characters may run past the number; stoi stops at the first non-digit, so "7
        // 0 R" gives 7.
        parent.push_back(std::stoi(file.substr(up + 8, 12)));
        titles.push_back(file.substr(open + 1, close - open - 1));
    }
    shape.bookmarks = parent.size();
    // Depths by climbing to an item whose depth is known, with a stack of our own.
    std::vector<int> depth(parent.size(), -2);
    std::vector<int> climb;
    for (std::size_t i = 0; i < parent.size(); ++i) {
        int at = int(i);
        while (at >= 0 && depth[std::size_t(at)] == -2) {
            climb.push_back(at);
            const auto up = index.find(parent[std::size_t(at)]);
            at = up == index.end() ? -1 : up->second;
            // A climb longer than the number of items must have met one of them twice. The count
            // of bookmarks is given up as well.
            if (climb.size() > parent.size())
                return {}; // a loop
        }
        int d = at >= 0 ? depth[std::size_t(at)] : -1;
        // Unwinds from the topmost item down. For C under B under A under the root, climb is C, B,
        // A, and the depths become A 0, B 1, C 2. Each depth is stored, so later climbs stop
        // early.
        for (auto k = climb.rbegin(); k != climb.rend(); ++k)
            depth[std::size_t(*k)] = parent[std::size_t(*k)] == root ? (d = 0) : ++d;
        climb.clear();
        // The strict comparison keeps the first item in file order among equally deep ones.
        if (depth[i] > shape.deepest) {
            shape.deepest = depth[i];
            shape.deepestTitle = HexTitle(titles[i]);
        }
        if (depth[i] == 0)
            shape.topTitles.push_back(HexTitle(titles[i]));
    }
    return shape;
}

std::vector<std::string> PdfPageLabels(const std::filesystem::path& path)
{
    try {
        QPDF pdf;
        pdf.processFile(path.string().c_str());
        const long long pages =
            static_cast<long long>(QPDFPageDocumentHelper(pdf).getAllPages().size());
        std::vector<std::string> labels;
        // Plain numbers first; the ranges below overwrite the pages they cover.
        for (long long p = 1; p <= pages; ++p)
            labels.push_back(std::to_string(p));
        QPDFObjectHandle root = pdf.getRoot().getKey("/PageLabels");
        QPDFObjectHandle nums = root.isDictionary() ? root.getKey("/Nums") : root;
        if (!nums.isArray())
            return labels;
        const int n = nums.getArrayNItems();
        // The array alternates a first page, counted from 0, with the dictionary for the pages
        // from there on. A range ends where the next begins, the last one at the end of the file.
        for (int k = 0; k + 1 < n; k += 2) {
            const long long first = nums.getArrayItem(k).getIntValue();
            const long long end = k + 2 < n ? nums.getArrayItem(k + 2).getIntValue() : pages;
            QPDFObjectHandle range = nums.getArrayItem(k + 1);
            QPDFObjectHandle prefix = range.getKey("/P");
            QPDFObjectHandle start = range.getKey("/St");
            const bool decimal = range.getKey("/S").isNameAndEquals("/D");
            // Clamped at both ends, so a range outside the document writes nothing out of bounds.
            // With first 3 and /St 5, page index 4 gets 5 + 4 - 3 = 6. Without decimal style the
            // label is the prefix alone.
            for (long long p = std::max(0LL, first); p < end && p < pages; ++p)
                labels[size_t(p)] =
                    (prefix.isString() ? prefix.getUTF8Value() : std::string()) +
                    (decimal
                         ? std::to_string((start.isInteger() ? start.getIntValue() : 1) + p - first)
                         : std::string());
        }
        return labels;
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace zktest
