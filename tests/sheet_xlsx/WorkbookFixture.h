// Small workbooks written part by part, so that a test shows the exact XML
// it feeds the importer (and can make it hostile).
#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <utility>
#include <vector>

namespace xlsxtest {

using Parts = std::vector<std::pair<std::string, QByteArray>>;

// A zip archive of the parts, deflated, in the order given.
QByteArray zipOf(const Parts& parts);

struct SheetXml
{
    QString name;
    QByteArray body; // the worksheet's children (sheetData, cols, mergeCells, …)
};

// A workbook of the sheets, with optional styles and shared-string parts
// (their inner XML) and extra workbook.xml children (workbookPr, …).
Parts workbookParts(const std::vector<SheetXml>& sheets, const QByteArray& styles = {},
                    const QByteArray& sharedStrings = {}, const QByteArray& workbookExtra = {});

// workbookParts() zipped.
QByteArray workbook(const std::vector<SheetXml>& sheets, const QByteArray& styles = {},
                    const QByteArray& sharedStrings = {}, const QByteArray& workbookExtra = {});

// Replaces (or adds) one part.
void setPart(Parts& parts, const std::string& name, const QByteArray& content);

} // namespace xlsxtest
