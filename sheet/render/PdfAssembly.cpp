#include "PdfAssembly.h"

#include <QFile>

#include <qpdf/ClosedFileInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <memory>

namespace zksheet {

namespace {

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// The outline as a tree over the entries, with the first page of each.
struct OutlineTree
{
    std::vector<std::vector<int>> kids; // per entry, in order
    std::vector<int> top;
    std::vector<int> firstPage; // -1: nothing at or below it
};

OutlineTree buildTree(const std::vector<OutlineEntry>& outline, const std::vector<int>& partStart,
                      const std::vector<int>& partPages)
{
    OutlineTree t;
    const size_t n = outline.size();
    t.kids.resize(n);
    t.firstPage.assign(n, -1);
    std::vector<int> path;
    for (size_t i = 0; i < n; ++i) {
        // A depth that jumps more than one level down hangs under the last entry.
        const size_t depth = size_t(std::max(0, outline[i].depth));
        while (path.size() > depth)
            path.pop_back();
        (path.empty() ? t.top : t.kids[size_t(path.back())]).push_back(int(i));
        path.push_back(int(i));
    }
    // Children come after their parent: a backward pass sees them first.
    for (size_t i = n; i-- > 0;) {
        const int part = outline[i].part;
        if (part >= 0 && size_t(part) < partPages.size() && partPages[size_t(part)] > 0) {
            t.firstPage[i] = partStart[size_t(part)];
            continue;
        }
        for (const int kid : t.kids[i]) {
            if (t.firstPage[size_t(kid)] >= 0) {
                t.firstPage[i] = t.firstPage[size_t(kid)];
                break;
            }
        }
    }
    return t;
}

// Top-level bookmarks open, the rest closed.
void addOutline(QPDF& pdf, const std::vector<OutlineEntry>& outline, const OutlineTree& t,
                const std::vector<QPDFObjectHandle>& pages)
{
    const auto kept = [&](const std::vector<int>& from) {
        std::vector<int> out;
        for (const int i : from)
            if (t.firstPage[size_t(i)] >= 0)
                out.push_back(i);
        return out;
    };
    const std::vector<int> top = kept(t.top);
    if (top.empty())
        return;

    std::vector<QPDFObjectHandle> item(outline.size());
    for (size_t i = 0; i < outline.size(); ++i) {
        if (t.firstPage[i] < 0)
            continue;
        QPDFObjectHandle dest = QPDFObjectHandle::newArray();
        dest.appendItem(pages[size_t(t.firstPage[i])]);
        dest.appendItem(QPDFObjectHandle::newName("/Fit"));
        QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
        d.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(outline[i].title.toStdString()));
        d.replaceKey("/Dest", dest);
        item[i] = pdf.makeIndirectObject(d);
    }
    QPDFObjectHandle root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));

    const auto link = [&](QPDFObjectHandle parent, const std::vector<int>& kids) {
        for (size_t k = 0; k < kids.size(); ++k) {
            QPDFObjectHandle h = item[size_t(kids[k])];
            h.replaceKey("/Parent", parent);
            if (k > 0)
                h.replaceKey("/Prev", item[size_t(kids[k - 1])]);
            if (k + 1 < kids.size())
                h.replaceKey("/Next", item[size_t(kids[k + 1])]);
        }
        parent.replaceKey("/First", item[size_t(kids.front())]);
        parent.replaceKey("/Last", item[size_t(kids.back())]);
    };
    link(root, top);
    long long visible = 0;
    for (const int i : top) {
        const std::vector<int> kids = kept(t.kids[size_t(i)]);
        visible += 1 + static_cast<long long>(kids.size());
        if (!kids.empty())
            item[size_t(i)].replaceKey(
                "/Count", QPDFObjectHandle::newInteger(static_cast<long long>(kids.size())));
    }
    for (size_t i = 0; i < outline.size(); ++i) {
        if (t.firstPage[i] < 0)
            continue;
        const std::vector<int> kids = kept(t.kids[i]);
        if (kids.empty())
            continue;
        link(item[i], kids);
        if (std::find(top.begin(), top.end(), int(i)) == top.end())
            item[i].replaceKey("/Count",
                               QPDFObjectHandle::newInteger(-static_cast<long long>(kids.size())));
    }
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(visible));
    QPDFObjectHandle catalog = pdf.getRoot();
    catalog.replaceKey("/Outlines", root);
    catalog.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
}

// Copies an object of another file; qpdf copies indirect objects only, so
// direct arrays and dictionaries are rebuilt around the copies.
QPDFObjectHandle copyFrom(QPDF& pdf, QPDFObjectHandle foreign)
{
    if (foreign.isIndirect())
        return pdf.copyForeignObject(foreign);
    if (foreign.isArray()) {
        QPDFObjectHandle a = QPDFObjectHandle::newArray();
        for (int i = 0; i < foreign.getArrayNItems(); ++i)
            a.appendItem(copyFrom(pdf, foreign.getArrayItem(i)));
        return a;
    }
    if (foreign.isDictionary()) {
        QPDFObjectHandle d = QPDFObjectHandle::newDictionary();
        for (const std::string& key : foreign.getKeys())
            d.replaceKey(key, copyFrom(pdf, foreign.getKey(key)));
        return d;
    }
    return foreign.shallowCopy();
}

} // namespace

int pdfPageCount(const QString& path, QString* error)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(localPath(path).c_str());
        return int(QPDFPageDocumentHelper(pdf).getAllPages().size());
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return -1;
    }
}

AssemblyResult assemblePdf(const std::vector<QString>& parts,
                           const std::vector<OutlineEntry>& outline, const QString& out,
                           const AssemblyOptions& options)
{
    AssemblyResult result;
    try {
        // The sources must live until the writer has copied their streams.
        std::vector<std::unique_ptr<QPDF>> sources;
        std::vector<int> partStart, partPages;
        QPDF pdf;
        pdf.emptyPDF();
        QPDFPageDocumentHelper outPages(pdf);
        for (const QString& part : parts) {
            auto input = std::make_shared<ClosedFileInputSource>(localPath(part).c_str());
            input->stayOpen(true);
            auto source = std::make_unique<QPDF>();
            source->setSuppressWarnings(true);
            source->processInputSource(input);
            partStart.push_back(result.pages);
            int count = 0;
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages()) {
                outPages.addPage(page, false);
                ++count;
            }
            input->stayOpen(false);
            partPages.push_back(count);
            result.pages += count;
            sources.push_back(std::move(source));
        }
        if (result.pages == 0) {
            result.error = QStringLiteral("there are no pages to write");
            return result;
        }

        std::vector<QPDFObjectHandle> pages;
        for (QPDFPageObjectHelper& page : outPages.getAllPages())
            pages.push_back(page.getObjectHandle());
        addOutline(pdf, outline, buildTree(outline, partStart, partPages), pages);

        QPDF& first = *sources.front();
        QPDFObjectHandle info = first.getTrailer().getKey("/Info");
        if (info.isDictionary()) {
            QPDFObjectHandle copied = copyFrom(pdf, info);
            if (!copied.isIndirect())
                copied = pdf.makeIndirectObject(copied);
            if (!options.pdfa && !options.title.isEmpty())
                copied.replaceKey("/Title",
                                  QPDFObjectHandle::newUnicodeString(options.title.toStdString()));
            pdf.getTrailer().replaceKey("/Info", copied);
        }
        if (options.pdfa) {
            for (const char* key : {"/Metadata", "/OutputIntents"}) {
                QPDFObjectHandle value = first.getRoot().getKey(key);
                if (!value.isNull())
                    pdf.getRoot().replaceKey(key, copyFrom(pdf, value));
            }
        }

        QPDFWriter writer(pdf, localPath(out).c_str());
        writer.setDecodeLevel(qpdf_dl_none); // page contents pass through as written
        writer.setObjectStreamMode(qpdf_o_disable);
        writer.setMinimumPDFVersion(options.pdfa ? std::string("1.4") : first.getPDFVersion());
        writer.write();
        result.ok = true;
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    }
    return result;
}

} // namespace zksheet
