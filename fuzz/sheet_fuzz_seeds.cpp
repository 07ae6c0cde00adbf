// Writes seed documents for sheet_reader_fuzz (binary) into OUT_DIR.
#include "BenchDocument.h"
#include "SheetDocument.h"

#include <QDir>
#include <QFile>

#include <cstdio>

// Each seed goes through the document writer, so the fuzzer starts from bytes in the reader's own
// format and mutates from there. The first failure ends the run: exit code 2 is a wrong call, 1 a
// refused JSON text or a failed write.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sheet_fuzz_seeds OUT_DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const char* json[] = {
        R"({"sheets": [{"name": "S", "cols": 1, "rows": 1}]})",
        R"({"sheets": [{"name": "表", "cols": 4, "rows": 3, "cells": [{"col": 0, "row": 0, "text": "姓名", "input": 5, "printHide": true},
        {"col": 1, "row": 2, "text": "12.5", "number": 12.5, "style": 1}], "merges": [{"col": 2, "row": 0, "cols": 2, "rows": 3}]}],
        "styles": [{}, {"font": "SimSun", "size": 12, "bold": true, "italic": true, "underline": true, "wrap": true, "color": "#FF0000",
        "fill": "#EEEEEE", "align": "center", "valign": "top", "borders": {"left": {"style": "thin"}, "top": {"style": "double", "color": "#0000FF"},
        "right": {"style": "dotted"}, "bottom": {"style": "thick"}}}]})",
        R"({"sheets": [{"name": "p", "cols": 3, "rows": 3, "defaultColWidth": 70, "defaultRowHeight": 18, "showTopLabel": false,
        "showSideLabel": false, "showGrid": false, "colWidths": [[0, 0], [2, 100]], "rowHeights": [[1, 30]],
        "page": {"paper": "B5", "landscape": true, "margins": {"left": 5, "top": 5, "right": 5, "bottom": 5}, "scale": 90,
        "fitToWidth": true, "centerH": true, "centerV": true}, "print": [0, 1, 0, 0]},
        {"name": "q", "cols": 2, "rows": 2, "cells": [{"col": 1, "row": 1, "text": "x"}]}]})",
    };
    int n = 0;
    // The number advances as the name is built, giving seed0.zks, seed1.zks and so on. Opening for
    // writing truncates, so a rerun replaces the earlier seeds. A short write counts as a failure.
    auto save = [&](const QByteArray& bytes) {
        QFile f(dir + QStringLiteral("/seed%1.zks").arg(n++));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    for (const char* j : json) {
        // The JSON texts are parsed by the library itself, so a change to the JSON form that
        // refuses one of them shows up here with its reason.
        zksheet::DocumentResult d = zksheet::documentFromJson(QByteArray(j));
        if (!d.ok()) {
            std::fprintf(stderr, "seed JSON refused: %s\n", qPrintable(d.error));
            return 1;
        }
        if (!save(zksheet::writeDocument(*d)))
            return 1;
    }
    // Adds a generated document to the handwritten ones.
    if (!save(zksheet::writeDocument(zksheet::makeBenchDocument(12, 6))))
        return 1;
    // On reaching this line n is 4: three JSON seeds and the generated one.
    std::printf("%d seeds in %s\n", n, argv[1]);
    return 0;
}
