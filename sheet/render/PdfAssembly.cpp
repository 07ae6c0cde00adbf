#include "PdfAssembly.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryFile>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace zksheet::render {

namespace {

std::string localPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// Pages per node of the page tree's lower level.
constexpr int kPagesPerNode = 1000;
// One cross-reference entry: "0000012345 00000 n \n".
constexpr int kXrefEntry = 20;

// The outline as a tree over the entries, with the page each points at.
struct OutlineTree
{
    std::vector<std::vector<int>> kids; // per entry, in order
    std::vector<int> top;
    std::vector<int> firstPage; // object number of the page; -1: nothing at or below it
};

// partPage: the object number of each part's first page, -1 for a part without pages.
OutlineTree buildTree(const std::vector<OutlineEntry>& outline, const std::vector<int>& partPage)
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
        if (part >= 0 && size_t(part) < partPage.size() && partPage[size_t(part)] > 0) {
            t.firstPage[i] = partPage[size_t(part)];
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

std::string ref(int object)
{
    return std::to_string(object) + " 0 R";
}

// A PDF text string: UTF-16BE with its byte order mark, as a hex string.
std::string textString(const QString& text)
{
    std::string out = "<FEFF";
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        for (const int shift : {12, 8, 4, 0})
            out += hex[(u >> shift) & 0xF];
    }
    return out + '>';
}

// Writes the joined file object by object as the parts are read, so that
// memory holds one part at a time, never the whole document. The offsets of
// the objects go to a temporary file, in place, one entry per number.
class StreamingWriter
{
public:
    explicit StreamingWriter(const QString& path)
    {
        file_ = std::fopen(localPath(path).c_str(), "wb");
        if (!file_)
            throw std::runtime_error("cannot write " + localPath(path));
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
        if (!xref_.open())
            throw std::runtime_error("cannot make a temporary file: " +
                                     xref_.errorString().toStdString());
    }
    ~StreamingWriter()
    {
        if (file_)
            std::fclose(file_);
    }
    StreamingWriter(const StreamingWriter&) = delete;
    StreamingWriter& operator=(const StreamingWriter&) = delete;

    int allocate() { return ++objects_; }
    int objectCount() const { return objects_; }

    void put(const std::string& text) { put(text.data(), text.size()); }
    void put(const char* data, size_t size)
    {
        if (size > 0 && std::fwrite(data, 1, size, file_) != size)
            throw std::runtime_error("cannot write the file (disk full?)");
        at_ += size;
    }

    void beginObject(int number)
    {
        char entry[kXrefEntry + 1];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(at_));
        const off_t where = off_t(number - 1) * kXrefEntry;
        if (::pwrite(xref_.handle(), entry, kXrefEntry, where) != kXrefEntry)
            throw std::runtime_error("cannot write a temporary file");
        ++written_;
        put(std::to_string(number) + " 0 obj\n");
    }
    void endObject() { put("\nendobj\n"); }
    void object(int number, const std::string& body)
    {
        beginObject(number);
        put(body);
        endObject();
    }

    // The cross-reference table and the trailer; closes the file.
    void finish(const std::string& trailerKeys)
    {
        if (written_ != objects_)
            throw std::runtime_error("an object of the joined file was never written");
        const unsigned long long xrefAt = at_;
        put("xref\n0 " + std::to_string(objects_ + 1) + "\n0000000000 65535 f \n");
        char chunk[1 << 16];
        if (::lseek(xref_.handle(), 0, SEEK_SET) != 0)
            throw std::runtime_error("cannot read a temporary file");
        for (;;) {
            const ssize_t n = ::read(xref_.handle(), chunk, sizeof chunk);
            if (n < 0)
                throw std::runtime_error("cannot read a temporary file");
            if (n == 0)
                break;
            put(chunk, size_t(n));
        }
        put("trailer\n<< /Size " + std::to_string(objects_ + 1) + ' ' + trailerKeys +
            " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n");
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0)
            throw std::runtime_error("cannot write the file (disk full?)");
    }

private:
    std::FILE* file_ = nullptr;
    QTemporaryFile xref_;
    unsigned long long at_ = 0;
    int objects_ = 0;
    int written_ = 0;
};

// A form drawn over a page, and the two content streams around the page's own.
struct PageStamp
{
    int form = 0;
    int save = 0;           // "q"
    int restoreAndDraw = 0; // "Q q /ZkPageStamp Do Q"
};
constexpr const char* kStampName = "/ZkPageStamp";

// Copies the objects of one part into the writer under new numbers, each
// with everything it refers to, each once.
class PartCopier
{
public:
    explicit PartCopier(StreamingWriter& out) : out_(out) {}

    // Numbers the part's pages ahead, so that a reference to a page from
    // another never copies it as a plain object with its old parent.
    void reservePage(QPDFObjectHandle page)
    {
        numbers_.try_emplace(page.getObjGen(), out_.allocate());
    }
    // The new number of a part object, given on first sight; drain() writes it.
    int numberOf(QPDFObjectHandle h)
    {
        const auto [it, added] = numbers_.try_emplace(h.getObjGen(), 0);
        if (added) {
            it->second = out_.allocate();
            pending_.push_back(h);
        }
        return it->second;
    }
    // Writes a reserved page under the new parent; returns its number.
    // stamp: a form drawn over the page, after its own contents.
    int writePage(QPDFObjectHandle page, int parent, const PageStamp* stamp = nullptr)
    {
        const int number = numbers_.at(page.getObjGen());
        std::string body = "<<";
        for (const std::string& key : page.getKeys()) {
            if (key == "/Parent" || (stamp && (key == "/Contents" || key == "/Resources")))
                continue;
            body += QPDFObjectHandle::newName(key).unparse() + ' ';
            value(page.getKey(key), body);
            body += ' ';
        }
        body += "/Parent " + ref(parent);
        if (stamp) {
            // The page's own drawing inside q … Q, so that whatever state it
            // leaves does not move the stamp.
            body += " /Contents [" + ref(stamp->save) + ' ';
            QPDFObjectHandle contents = page.getKey("/Contents");
            if (contents.isArray()) {
                for (int i = 0; i < contents.getArrayNItems(); ++i) {
                    value(contents.getArrayItem(i), body);
                    body += ' ';
                }
            } else if (!contents.isNull()) {
                value(contents, body);
                body += ' ';
            }
            body += ref(stamp->restoreAndDraw) + "] /Resources <<";
            QPDFObjectHandle resources = page.getKey("/Resources");
            if (resources.isDictionary()) {
                for (const std::string& key : resources.getKeys()) {
                    if (key == "/XObject")
                        continue;
                    body += QPDFObjectHandle::newName(key).unparse() + ' ';
                    value(resources.getKey(key), body);
                    body += ' ';
                }
            }
            body += "/XObject <<";
            QPDFObjectHandle forms =
                resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle();
            if (forms.isDictionary()) {
                for (const std::string& key : forms.getKeys()) {
                    if (key == kStampName)
                        continue;
                    body += QPDFObjectHandle::newName(key).unparse() + ' ';
                    value(forms.getKey(key), body);
                    body += ' ';
                }
            }
            body += std::string(kStampName) + ' ' + ref(stamp->form) + ">> >>";
        }
        out_.object(number, body + ">>");
        return number;
    }
    // The text of a value, its indirect objects by their new numbers.
    void value(QPDFObjectHandle h, std::string& out)
    {
        if (h.isIndirect())
            out += ref(numberOf(h));
        else
            direct(h, out);
    }
    // Writes every object seen and not yet written.
    void drain()
    {
        while (!pending_.empty()) {
            QPDFObjectHandle h = pending_.front();
            pending_.pop_front();
            const int number = numbers_.at(h.getObjGen());
            std::string body;
            if (!h.isStream()) {
                direct(h, body);
                out_.object(number, body);
                continue;
            }
            const std::shared_ptr<Buffer> data = h.getRawStreamData();
            dictionary(h.getDict(), body, "/Length");
            body.insert(body.size() - 2, "/Length " + std::to_string(data->getSize()) + ' ');
            out_.beginObject(number);
            out_.put(body + "\nstream\n");
            out_.put(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
            out_.put("\nendstream");
            out_.endObject();
        }
    }

private:
    void direct(QPDFObjectHandle h, std::string& out)
    {
        if (h.isArray()) {
            out += '[';
            for (int i = 0; i < h.getArrayNItems(); ++i) {
                if (i > 0)
                    out += ' ';
                value(h.getArrayItem(i), out);
            }
            out += ']';
        } else if (h.isDictionary()) {
            dictionary(h, out, {});
        } else {
            out += h.unparseResolved();
        }
    }
    void dictionary(QPDFObjectHandle h, std::string& out, const std::string& skip)
    {
        out += "<<";
        for (const std::string& key : h.getKeys()) {
            if (key == skip)
                continue;
            out += QPDFObjectHandle::newName(key).unparse() + ' ';
            value(h.getKey(key), out);
            out += ' ';
        }
        out += ">>";
    }

    StreamingWriter& out_;
    std::map<QPDFObjGen, int> numbers_;
    std::deque<QPDFObjectHandle> pending_;
};

// Writes the outline items and their root; returns the root's number, or 0
// when no entry points at a page.
int writeOutline(StreamingWriter& out, const std::vector<OutlineEntry>& outline,
                 const OutlineTree& t)
{
    const auto kept = [&](const std::vector<int>& from) {
        std::vector<int> got;
        for (const int i : from)
            if (t.firstPage[size_t(i)] >= 0)
                got.push_back(i);
        return got;
    };
    const std::vector<int> top = kept(t.top);
    if (top.empty())
        return 0;
    const int root = out.allocate();
    std::vector<int> number(outline.size(), 0);
    for (size_t i = 0; i < outline.size(); ++i)
        if (t.firstPage[i] >= 0)
            number[i] = out.allocate();
    const auto links = [&](const std::vector<int>& kids, size_t k, int parent) {
        std::string s = "/Parent " + ref(parent);
        if (k > 0)
            s += " /Prev " + ref(number[size_t(kids[k - 1])]);
        if (k + 1 < kids.size())
            s += " /Next " + ref(number[size_t(kids[k + 1])]);
        return s;
    };
    const auto children = [&](const std::vector<int>& kids) {
        return " /First " + ref(number[size_t(kids.front())]) + " /Last " +
               ref(number[size_t(kids.back())]);
    };
    // A stack of sibling lists instead of recursion: an outline may be as
    // deep as the tree, and a tree may be a chain of a million folders.
    struct Level
    {
        std::vector<int> siblings;
        size_t next = 0;
        int parent = 0;
        bool open = false; // top-level bookmarks open, the rest closed
    };
    long long visible = 0;
    std::vector<Level> stack;
    stack.push_back({top, 0, root, true});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.siblings.size()) {
            stack.pop_back();
            continue;
        }
        const size_t k = level.next++;
        const size_t i = size_t(level.siblings[k]);
        std::vector<int> kids = kept(t.kids[i]);
        std::string body = "<< /Title " + textString(outline[i].title) + " /Dest [" +
                           ref(t.firstPage[i]) + " /Fit] " + links(level.siblings, k, level.parent);
        if (!kids.empty()) {
            body += children(kids);
            const long long count = static_cast<long long>(kids.size());
            body += " /Count " + std::to_string(level.open ? count : -count);
        }
        out.object(number[i], body + " >>");
        if (level.open)
            visible += 1 + static_cast<long long>(kids.size());
        if (!kids.empty())
            stack.push_back({std::move(kids), 0, number[i], false});
    }
    out.object(root,
               "<< /Type /Outlines" + children(top) + " /Count " + std::to_string(visible) + " >>");
    return root;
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
        // The version of the first part decides the header; the pages come later.
        std::string version = "1.4";
        if (!options.pdfa && !parts.empty()) {
            QPDF first;
            first.setSuppressWarnings(true);
            first.processFile(localPath(parts.front()).c_str());
            version = first.getPDFVersion();
        }
        StreamingWriter writer(out);
        writer.put("%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n");
        const int pagesRoot = writer.allocate();

        std::vector<int> partPage;
        std::vector<int> nodes; // the lower level of the page tree
        std::vector<int> nodeKids;
        int node = 0;
        const auto closeNode = [&] {
            if (nodeKids.empty())
                return;
            std::string kids;
            for (const int k : nodeKids)
                kids += ref(k) + ' ';
            writer.object(node, "<< /Type /Pages /Parent " + ref(pagesRoot) + " /Kids [" + kids +
                                    "] /Count " + std::to_string(nodeKids.size()) + " >>");
            nodeKids.clear();
        };
        std::string info;        // the information dictionary's body
        std::string catalogPdfa; // the PDF/A keys of the catalog

        // The stamps' file is read once; its copier writes what the stamps
        // share (their font) once.
        QPDF stampSource;
        std::vector<QPDFPageObjectHelper> stampPages;
        std::unique_ptr<PartCopier> stampCopier;
        PageStamp stamp;
        size_t nextStamp = 0;
        if (!options.stampFile.isEmpty()) {
            stampSource.setSuppressWarnings(true);
            stampSource.processFile(localPath(options.stampFile).c_str());
            stampPages = QPDFPageDocumentHelper(stampSource).getAllPages();
            if (stampPages.size() != options.stampOnto.size())
                throw std::runtime_error("the page numbers do not match the pages");
            stampCopier = std::make_unique<PartCopier>(writer);
            const auto stream = [&](const std::string& content) {
                const int number = writer.allocate();
                writer.object(number, "<< /Length " + std::to_string(content.size()) +
                                          " >>\nstream\n" + content + "\nendstream");
                return number;
            };
            stamp.save = stream("q");
            stamp.restoreAndDraw = stream(std::string("Q q ") + kStampName + " Do Q");
        }
        for (size_t p = 0; p < parts.size(); ++p) {
            QPDF source;
            source.setSuppressWarnings(true);
            source.processFile(localPath(parts[p]).c_str());
            source.pushInheritedAttributesToPage();
            PartCopier copier(writer);
            const std::vector<QPDFPageObjectHelper> pages =
                QPDFPageDocumentHelper(source).getAllPages();
            partPage.push_back(-1);
            for (const QPDFPageObjectHelper& page : pages)
                copier.reservePage(page.getObjectHandle());
            for (const QPDFPageObjectHelper& page : pages) {
                if (nodeKids.size() == size_t(kPagesPerNode))
                    closeNode();
                if (nodeKids.empty()) {
                    node = writer.allocate();
                    nodes.push_back(node);
                }
                const PageStamp* stamped = nullptr;
                if (nextStamp < stampPages.size() && options.stampOnto[nextStamp] == result.pages) {
                    QPDFPageObjectHelper from = stampPages[nextStamp++];
                    stamp.form = stampCopier->numberOf(from.getFormXObjectForPage());
                    stampCopier->drain();
                    stamped = &stamp;
                }
                const int number = copier.writePage(page.getObjectHandle(), node, stamped);
                nodeKids.push_back(number);
                if (partPage.back() < 0)
                    partPage.back() = number;
                ++result.pages;
                // Each page's resources and contents go out with it.
                copier.drain();
            }
            if (p == 0) {
                QPDFObjectHandle sourceInfo = source.getTrailer().getKey("/Info");
                if (sourceInfo.isDictionary()) {
                    for (const std::string& key : sourceInfo.getKeys()) {
                        if (key == "/Title" && !options.pdfa && !options.title.isEmpty())
                            continue;
                        info += QPDFObjectHandle::newName(key).unparse() + ' ';
                        copier.value(sourceInfo.getKey(key), info);
                        info += ' ';
                    }
                }
                if (!options.pdfa && !options.title.isEmpty())
                    info += "/Title " + textString(options.title);
                if (options.pdfa) {
                    for (const char* key : {"/Metadata", "/OutputIntents"}) {
                        QPDFObjectHandle value = source.getRoot().getKey(key);
                        if (value.isNull())
                            continue;
                        catalogPdfa += std::string(" ") + key + ' ';
                        copier.value(value, catalogPdfa);
                    }
                }
                copier.drain();
            }
        }
        closeNode();
        if (nextStamp != stampPages.size())
            throw std::runtime_error("a page number has no page to go on");
        if (result.pages == 0) {
            result.error = QStringLiteral("there are no pages to write");
            QFile::remove(out);
            return result;
        }

        std::string kids;
        for (const int n : nodes)
            kids += ref(n) + ' ';
        writer.object(pagesRoot, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                     std::to_string(result.pages) + " >>");
        const int outlineRoot = writeOutline(writer, outline, buildTree(outline, partPage));
        const int catalog = writer.allocate();
        std::string catalogBody = "<< /Type /Catalog /Pages " + ref(pagesRoot);
        if (outlineRoot > 0)
            catalogBody += " /Outlines " + ref(outlineRoot) + " /PageMode /UseOutlines";
        if (!options.pageLabels.empty()) {
            catalogBody += " /PageLabels << /Nums [";
            for (const PageLabelRange& range : options.pageLabels) {
                catalogBody += std::to_string(range.first) + " <<";
                if (range.numbered)
                    catalogBody += " /S /D";
                if (!range.prefix.isEmpty())
                    catalogBody += " /P " + textString(range.prefix);
                catalogBody += " >> ";
            }
            catalogBody += "] >>";
        }
        writer.object(catalog, catalogBody + catalogPdfa + " >>");
        std::string trailer = "/Root " + ref(catalog);
        if (!info.empty()) {
            const int infoObject = writer.allocate();
            writer.object(infoObject, "<< " + info + " >>");
            trailer += " /Info " + ref(infoObject);
        }
        // The same parts give the same identifier.
        QCryptographicHash id(QCryptographicHash::Md5);
        id.addData(QByteArray::fromStdString(info + catalogPdfa));
        id.addData(QByteArray::number(result.pages));
        const std::string hex = id.result().toHex().toUpper().toStdString();
        trailer += " /ID [<" + hex + "> <" + hex + ">]";
        writer.finish(trailer);
        result.ok = true;
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
        result.pages = 0;
        QFile::remove(out);
    }
    return result;
}

} // namespace zksheet::render
