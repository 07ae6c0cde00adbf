/*
 * Reads the bytes of an .xlsx archive into a sheet document. documentFromXlsx goes from the
 * package's relationships to the workbook part, collects the sheet list and print titles there,
 * then loads theme, styles and shared strings ahead of the worksheets that draw on them. One
 * WorksheetContext serves the sheets in turn, so its cell budget and memory count run over the
 * whole workbook. Malformed parts and exceeded limits end the import with an error, while content
 * that is merely left out becomes a note on the result.
 */
#include "XlsxImport.h"
#include "Colours.h"
#include "SharedStrings.h"
#include "WorkbookStyles.h"
#include "WorksheetReader.h"
#include "XmlPart.h"
#include "ZipPackage.h"

#include <map>
#include <memory>

namespace zksheet {

using namespace xlsx;

namespace {

constexpr int kMaxRelationships = 100000;

struct Relationship
{
    QString type; // the last segment of the type URI: "worksheet", "styles", …
    QString part; // resolved part name
};

using Relationships = std::map<QString, Relationship>;

// The relationships of `ownerPart`; external targets are left out (never
// followed), as are targets that leave the archive.
bool readRelationships(ZipPackage& pkg, const QString& ownerPart, Relationships* out,
                       QString* error)
{
    const QString relsPart = relationshipsPartOf(ownerPart);
    // An owner without a relationships part is no error: `out` stays empty, and the caller decides
    // whether it can go on.
    if (!pkg.contains(relsPart))
        return true;
    XmlPart xml(pkg, relsPart);
    // Targets are relative to the owner's folder: worksheets/sheet1.xml named by xl/workbook.xml
    // is xl/worksheets/sheet1.xml.
    const QString base = folderOf(ownerPart);
    int count = 0;
    while (xml.next()) {
        if (!xml.isStart(QLatin1String("Relationship")))
            continue;
        // Counted before external targets are passed over, so they use up the limit too.
        if (++count > kMaxRelationships) {
            *error = QStringLiteral("%1: more than %2 relationships")
                         .arg(relsPart)
                         .arg(kMaxRelationships);
            return false;
        }
        // Must come before the target is resolved: a web address is no part name and would fail
        // the import.
        if (xml.attr(QLatin1String("TargetMode")) == QLatin1String("External"))
            continue;
        // Only what follows the last slash is kept, so the strict and the transitional forms of a
        // type URI both match. If an Id occurs twice, the later entry wins.
        const QString type = xml.attr(QLatin1String("Type")).toString();
        const std::optional<QString> part =
            resolvePartName(base, xml.attr(QLatin1String("Target")).toString());
        if (!part) {
            *error = QStringLiteral("%1: a target leaves the archive or is not a part name")
                         .arg(relsPart);
            return false;
        }
        (*out)[xml.attr(QLatin1String("Id")).toString()] =
            Relationship{type.mid(type.lastIndexOf(QLatin1Char('/')) + 1), *part};
    }
    // The loop ends both at the end of the part and on an error; this tells the two apart.
    if (!xml.ok()) {
        *error = xml.error();
        return false;
    }
    return true;
}

const Relationship* firstOfType(const Relationships& rels, QLatin1StringView type)
{
    // Runs in the order of the Ids as strings, not of the file: rId10 comes before rId2. The
    // pointer is valid only as long as `rels` is.
    for (const auto& [id, rel] : rels)
        if (rel.type == type)
            return &rel;
    return nullptr;
}

// One sheet as the workbook part lists it. Chart sheets are included, because localSheetId counts
// them as well.
struct SheetEntry
{
    QString name;
    QString relId;
    QString printTitles; // the _xlnm.Print_Titles reference, if any
};

// The title rows of a print-titles reference ("Sheet1!$1:$3" or
// "'A b'!$A:$B,'A b'!$1:$2"): the number of leading rows that repeat, 0
// for none; -1 when the rows do not start at the first row (the document
// repeats leading rows only).
int leadingTitleRows(const QString& ref)
{
    // For "'A b'!$A:$B,'A b'!$1:$2" the first piece becomes A:B, which is no pair of numbers and
    // is skipped; the second becomes 1:2 and gives 2. A comma inside a sheet name does no harm, as
    // the piece before it has no usable range.
    for (const QString& part : ref.split(QLatin1Char(','))) {
        const QString range =
            part.mid(part.lastIndexOf(QLatin1Char('!')) + 1).remove(QLatin1Char('$'));
        const qsizetype colon = range.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        bool ok1 = false, ok2 = false;
        const int first = range.left(colon).toInt(&ok1);
        const int last = range.mid(colon + 1).toInt(&ok2);
        if (!ok1 || !ok2 || first < 1 || last < first || last > kMaxRows)
            continue; // columns (A:B) or nonsense
        // The first range of rows decides: 1:3 gives 3, and 3:4 gives -1.
        return first == 1 ? last : -1;
    }
    return 0;
}

} // namespace

Result<XlsxImport> documentFromXlsx(const QByteArray& bytes, const XlsxLimits& limits)
{
    using R = Result<XlsxImport>;
    PackageLimits pl;
    pl.maxPartBytes = limits.maxPartBytes;
    pl.maxTotalBytes = limits.maxTotalBytes;
    pl.ratioFloorBytes = limits.ratioFloorBytes;
    pl.maxRatio = limits.maxRatio;
    QString error;
    std::unique_ptr<ZipPackage> pkg = ZipPackage::open(bytes, pl, &error);
    if (!pkg)
        return R::failure(error);

    // The package's relationships name the workbook part.
    Relationships rootRels;
    if (!readRelationships(*pkg, QStringLiteral(""), &rootRels, &error))
        return R::failure(error);
    // The usual place, used when the relationships name no workbook part.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    if (const Relationship* r = firstOfType(rootRels, QLatin1StringView("officeDocument")))
        workbookPart = r->part;
    if (!pkg->contains(workbookPart))
        return R::failure(QStringLiteral("not a workbook: %1 is missing").arg(workbookPart));

    Relationships rels;
    if (!readRelationships(*pkg, workbookPart, &rels, &error))
        return R::failure(error);

    bool date1904 = false;
    std::vector<SheetEntry> entries;
    {
        XmlPart xml(*pkg, workbookPart);
        while (xml.next()) {
            if (xml.isStart(QLatin1String("workbookPr"))) {
                const QStringView v = xml.attr(QLatin1String("date1904"));
                date1904 = v == QLatin1String("1") || v == QLatin1String("true");
            } else if (xml.isStart(QLatin1String("sheet"))) {
                // Chart sheets are still in this list, so it may grow to four times the limit;
                // worksheets alone are held to kMaxSheets further down.
                if (entries.size() >= size_t(kMaxSheets) * 4)
                    return R::failure(QStringLiteral("more than %1 sheets").arg(kMaxSheets));
                entries.push_back(SheetEntry{xml.attr(QLatin1String("name")).toString(),
                                             xml.qualifiedAttr(QLatin1String("id")).toString(),
                                             {}});
            } else if (xml.isStart(QLatin1String("definedName"))) {
                // Only print titles are used; other names are never resolved.
                bool ok = false;
                // A zero-based index into the sheets read so far. A name without it applies to the
                // whole workbook and is skipped, as is an index past the list.
                const uint sheet = xml.attr(QLatin1String("localSheetId")).toUInt(&ok);
                if (xml.attr(QLatin1String("name")) == QLatin1String("_xlnm.Print_Titles") && ok &&
                    sheet < entries.size())
                    entries[sheet].printTitles = xml.elementText().left(1024);
                else
                    xml.skipElement();
            } else if (xml.isStart(QLatin1String("extLst"))) {
                // Skipped whole, so that nothing inside an extension is taken for one of the
                // elements above.
                xml.skipElement();
            }
        }
        if (!xml.ok())
            return R::failure(xml.error());
    }

    // A part the relationships name but the archive lacks is passed over
    // with a note; what would have used it says so where it is needed.
    QStringList missingParts;
    // A relationship that does not exist gives false without a note; one whose part is absent
    // gives false and is noted. Call it once for each part, since every call on an absent part
    // adds to the list.
    auto present = [&](const Relationship* r) {
        if (!r)
            return false;
        if (pkg->contains(r->part))
            return true;
        missingParts.append(r->part);
        return false;
    };

    Colours colours;
    // The theme is read before the styles, because readStyles takes its colours from here.
    if (const Relationship* r = firstOfType(rels, QLatin1StringView("theme")); present(r)) {
        XmlPart xml(*pkg, r->part);
        colours.readTheme(xml);
        if (!xml.ok())
            return R::failure(xml.error());
    }
    WorkbookStyles styles;
    if (const Relationship* r = firstOfType(rels, QLatin1StringView("styles")); present(r)) {
        XmlPart xml(*pkg, r->part);
        if (!xml.ok())
            return R::failure(xml.error());
        if (!readStyles(xml, colours, &styles, &error))
            return R::failure(error);
    }
    // A limit of zero or less means none was set, and one is derived from the size of the archive.
    ImportMemory memory(limits.maxMemoryBytes > 0 ? limits.maxMemoryBytes
                                                  : ImportMemory::limitFor(bytes.size()));
    std::vector<QString> strings;
    QString missingStrings;
    // Three cases: named but absent, where the part's name is kept for the worksheet reader's
    // messages; present, where it is read; and not named at all, where the list stays empty
    // without a word.
    if (const Relationship* r = firstOfType(rels, QLatin1StringView("sharedStrings"));
        !present(r) && r) {
        missingStrings = r->part;
    } else if (r) {
        XmlPart xml(*pkg, r->part);
        if (!xml.ok())
            return R::failure(xml.error());
        if (!readSharedStrings(xml, limits.maxSharedStrings, memory, &strings, &error))
            return R::failure(error);
    }

    XlsxImport result;
    Document& doc = result.document;
    // Copied rather than moved, since the context below still refers to `styles`.
    doc.styles = styles.styles;
    // Filled by position, so the values must follow the order of the fields in WorksheetContext;
    // the 0 starts the count of formulas without a value.
    WorksheetContext ctx{
        styles, strings,        date1904, limits.maxCells, limits.maxMergesPerSheet,
        0,      missingStrings, memory};
    int skipped = 0;
    QStringList titlesDropped;
    for (const SheetEntry& e : entries) {
        const auto rel = rels.find(e.relId);
        // An error rather than a note, because the sheet's cells would otherwise vanish.
        if (rel == rels.end())
            return R::failure(QStringLiteral("sheet \"%1\" has no part").arg(e.name));
        if (rel->second.type != QLatin1String("worksheet")) {
            ++skipped; // chart sheets and the like hold no cells
            continue;
        }
        if (doc.sheets.size() >= size_t(kMaxSheets))
            return R::failure(QStringLiteral("more than %1 worksheets").arg(kMaxSheets));
        // Measured in UTF-8 bytes, not characters: 20 Chinese characters count as 60.
        if (e.name.toUtf8().size() > kMaxNameBytes)
            return R::failure(
                QStringLiteral("a sheet name is longer than %1 UTF-8 bytes").arg(kMaxNameBytes));
        // The reference holds only until the next sheet is added, as the vector may then move its
        // elements.
        Sheet& sheet = doc.sheets.emplace_back();
        sheet.name = e.name;
        XmlPart xml(*pkg, rel->second.part);
        if (!xml.ok())
            return R::failure(xml.error());
        if (!readWorksheet(xml, ctx, sheet, &error))
            return R::failure(error);
        // Zero leaves the page set-up as readWorksheet made it; a negative result puts the sheet's
        // name in a note.
        const int titles = leadingTitleRows(e.printTitles);
        if (titles > 0)
            sheet.page.titleRows = titles;
        else if (titles < 0)
            titlesDropped.append(e.name);
    }
    // Reached when each listed sheet was of another kind, such as a chart, or none was listed.
    if (doc.sheets.empty())
        return R::failure(QStringLiteral("the workbook has no worksheet"));
    // The same check that writeXlsxFile makes, so an imported document meets the model's rules
    // before a caller sees it.
    if (const QString why = validateDocument(doc); !why.isEmpty())
        return R::failure(why);

    // The context adds this up over all worksheets, so one note covers the workbook.
    if (ctx.formulasWithoutValue > 0)
        result.notes.append(
            QStringLiteral("%1 formula cell(s) have no saved value and are left empty "
                           "(formulas are not calculated; save the workbook in a spreadsheet "
                           "program to store their values)")
                .arg(ctx.formulasWithoutValue));
    if (!titlesDropped.isEmpty())
        result.notes.append(
            QStringLiteral("print titles that do not start at the first row are left out "
                           "(sheets: %1)")
                .arg(titlesDropped.join(QStringLiteral(", "))));
    if (!missingParts.isEmpty())
        result.notes.append(QStringLiteral("%1: named by the workbook's relationships but not "
                                           "in the archive; left out")
                                .arg(missingParts.join(QStringLiteral(", "))));
    if (skipped > 0)
        result.notes.append(
            QStringLiteral("%1 sheet(s) that are not worksheets (charts, dialogs) are left out")
                .arg(skipped));
    return R::success(std::move(result));
}

} // namespace zksheet
