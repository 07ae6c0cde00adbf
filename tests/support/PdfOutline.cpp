#include "PdfOutline.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <exception>
#include <map>

namespace zktest {

std::ostream& operator<<(std::ostream& os, const PdfBookmark& b)
{
    return os << std::string(size_t(b.depth) * 2, ' ') << b.title << " @" << b.page;
}

std::vector<PdfBookmark> PdfOutline(const std::filesystem::path& path)
{
    std::vector<PdfBookmark> out;
    try {
        QPDF pdf;
        pdf.processFile(path.string().c_str());
        std::map<QPDFObjGen, int> pageNumber;
        int n = 0;
        for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
            pageNumber[page.getObjectHandle().getObjGen()] = ++n;
        QPDFOutlineDocumentHelper outlines(pdf);
        std::vector<std::pair<QPDFOutlineObjectHelper, int>> stack;
        auto top = outlines.getTopLevelOutlines();
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            stack.emplace_back(*it, 0);
        while (!stack.empty()) {
            auto [item, depth] = stack.back();
            stack.pop_back();
            auto dest = item.getDestPage();
            const auto page = dest.isNull() ? pageNumber.end() : pageNumber.find(dest.getObjGen());
            out.push_back({item.getTitle(), depth, page == pageNumber.end() ? 0 : page->second});
            auto kids = item.getKids();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it)
                stack.emplace_back(*it, depth + 1);
        }
    } catch (const std::exception&) {
        return {};
    }
    return out;
}

} // namespace zktest
