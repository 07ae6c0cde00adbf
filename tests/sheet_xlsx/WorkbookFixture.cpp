/*
 * Builds xlsx archives in memory out of XML snippets that a test supplies. workbookParts() wraps
 * the snippets in their root elements and links them through relationships, giving a list of part
 * names and bytes. A test may change that list, with setPart() or by hand, before zipOf() packs
 * it; workbook() does both steps at once for tests that need no change. Nothing is escaped or
 * validated on the way, so broken XML reaches the importer as the test wrote it.
 */
#include "WorkbookFixture.h"

#include <zip.h>

#include <stdexcept>

namespace xlsxtest {

// The archive is written into a growing memory buffer and read back from it after closing. A
// failure to open, add or close throws, which fails the calling test.
QByteArray zipOf(const Parts& parts)
{
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* mem = zip_source_buffer_create(nullptr, 0, 0, &ze);
    zip_t* z = zip_open_from_source(mem, ZIP_TRUNCATE, &ze);
    if (!z)
        throw std::runtime_error("zip_open_from_source");
    // Closing the archive gives up its reference to the buffer. This extra one keeps the buffer
    // alive for reading afterwards and is released by the zip_source_free() at the end.
    zip_source_keep(mem);
    for (const auto& [name, content] : parts) {
        // The archive copies nothing until it is closed: keep the bytes alive.
        void* copy = malloc(size_t(content.size()) + 1);
        memcpy(copy, content.constData(), size_t(content.size()));
        // The last argument hands the copy to libzip, which releases it with free(); that is why
        // it comes from malloc().
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(content.size()), 1);
        // With the overwrite flag a repeated name replaces the earlier entry instead of failing.
        if (zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add");
    }
    // Compression and writing happen here, so the buffer has no archive to read before this call.
    if (zip_close(z) != 0)
        throw std::runtime_error("zip_close");
    zip_source_open(mem);
    // The size is found by seeking to the end; the second seek returns to the start so that the
    // read gets the whole archive.
    zip_source_seek(mem, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(mem);
    zip_source_seek(mem, 0, SEEK_SET);
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    zip_source_read(mem, out.data(), zip_uint64_t(size));
    zip_source_close(mem);
    zip_source_free(mem);
    return out;
}

void setPart(Parts& parts, const std::string& name, const QByteArray& content)
{
    // Replacing in place keeps the part's position in the archive; a new part goes last.
    for (auto& p : parts)
        if (p.first == name) {
            p.second = content;
            return;
        }
    parts.emplace_back(name, content);
}

Parts workbookParts(const std::vector<SheetXml>& sheets, const QByteArray& styles,
                    const QByteArray& sharedStrings, const QByteArray& workbookExtra)
{
    const QByteArray ns =
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
    const QByteArray relType =
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    Parts parts;
    parts.emplace_back("[Content_Types].xml",
                       "<?xml version=\"1.0\"?><Types "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    parts.emplace_back("_rels/.rels",
                       "<?xml version=\"1.0\"?><Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                       "<Relationship Id=\"rId1\" Type=\"" +
                           relType +
                           "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    // The extra XML lands before the sheets element, where workbookPr belongs. Children that must
    // follow the sheets have to be put into the finished part.
    QByteArray wb = "<?xml version=\"1.0\"?><workbook " + ns + ">" + workbookExtra + "<sheets>";
    QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (size_t i = 0; i < sheets.size(); ++i) {
        // One number links three places: the first sheet gets sheetId 1, relationship rId1 and the
        // part sheet1.xml.
        const QByteArray n = QByteArray::number(qulonglong(i + 1));
        // The name is inserted as XML text, so an ampersand has to be passed already escaped.
        wb += "<sheet name=\"" + sheets[i].name.toUtf8() + "\" sheetId=\"" + n + "\" r:id=\"rId" +
              n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + relType +
                "worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.emplace_back("xl/worksheets/sheet" + n.toStdString() + ".xml",
                           "<?xml version=\"1.0\"?><worksheet " + ns + ">" + sheets[i].body +
                               "</worksheet>");
    }
    wb += "</sheets></workbook>";
    // Empty styles leave out both the part and its relationship, so the workbook does not mention
    // styles at all.
    if (!styles.isEmpty()) {
        rels += "<Relationship Id=\"rSt\" Type=\"" + relType + "styles\" Target=\"styles.xml\"/>";
        parts.emplace_back("xl/styles.xml", "<?xml version=\"1.0\"?><styleSheet " + ns + ">" +
                                                styles + "</styleSheet>");
    }
    if (!sharedStrings.isEmpty()) {
        rels += "<Relationship Id=\"rSs\" Type=\"" + relType +
                "sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.emplace_back("xl/sharedStrings.xml",
                           "<?xml version=\"1.0\"?><sst " + ns + ">" + sharedStrings + "</sst>");
    }
    rels += "</Relationships>";
    parts.emplace_back("xl/workbook.xml", wb);
    parts.emplace_back("xl/_rels/workbook.xml.rels", rels);
    return parts;
}

QByteArray workbook(const std::vector<SheetXml>& sheets, const QByteArray& styles,
                    const QByteArray& sharedStrings, const QByteArray& workbookExtra)
{
    return zipOf(workbookParts(sheets, styles, sharedStrings, workbookExtra));
}

} // namespace xlsxtest
