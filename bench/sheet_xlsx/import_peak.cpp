// xlsx_import_peak FILE.xlsx: imports one workbook in a fresh process and
// prints the time of the import, of writing the document, and the peak
// resident memory of the process.
#include "XlsxImport.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: xlsx_import_peak FILE.xlsx\n");
        return 2;
    }
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    const QByteArray bytes = f.readAll();
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    const auto r = zksheet::documentFromXlsx(bytes);
    const auto t1 = Clock::now();
    if (!r.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }
    const QByteArray doc = zksheet::writeDocument(r->document);
    const auto t2 = Clock::now();
    size_t cells = 0;
    for (const zksheet::Sheet& s : r->document.sheets)
        cells += s.cells.size();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("%zu cells: import %.1f ms, write %.1f ms (%lld bytes), peak RSS %.1f MiB\n", cells,
                ms(t1 - t0), ms(t2 - t1), static_cast<long long>(doc.size()),
                ru.ru_maxrss / 1024.0);
    return 0;
}
