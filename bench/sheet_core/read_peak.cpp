// sheet_core_read_peak: one read of a generated document in a fresh
// process, printing the time and the peak resident memory.
//   sheet_core_read_peak [rows cols]          (default 1000 100)
//   sheet_core_read_peak --write FILE [rows cols]
//   sheet_core_read_peak --read FILE
#include "BenchDocument.h"
#include "SheetDocument.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>

namespace {
// User and system time of all threads together, so it can exceed the elapsed time. 1 s and 250000
// us give 1000 + 250 = 1250 ms.
double cpuMs()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
           (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
}
// A high-water mark in KiB on Linux: it never falls, even after memory is freed.
long maxRssKiB()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}
} // namespace

int main(int argc, char** argv)
{
    int a = 1;
    const char* writeTo = nullptr;
    const char* readFrom = nullptr;
    if (a < argc && std::strcmp(argv[a], "--write") == 0 && a + 1 < argc) {
        writeTo = argv[a + 1];
        a += 2;
    } else if (a < argc && std::strcmp(argv[a], "--read") == 0 && a + 1 < argc) {
        readFrom = argv[a + 1];
        a += 2;
    }
    // The index has moved past an option and its file: in "--write F 200 50" it is 3, so rows is
    // 200 and cols 50. A missing number keeps its default.
    const int rows = a < argc ? std::atoi(argv[a]) : 1000;
    const int cols = a + 1 < argc ? std::atoi(argv[a + 1]) : 100;

    QByteArray bytes;
    if (readFrom) {
        QFile f(QString::fromLocal8Bit(readFrom));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot open %s\n", readFrom);
            return 2;
        }
        bytes = f.readAll();
    } else {
        bytes = zksheet::writeDocument(zksheet::makeBenchDocument(rows, cols));
        if (writeTo) {
            QFile f(QString::fromLocal8Bit(writeTo));
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "cannot write %s\n", writeTo);
                return 2;
            }
            std::printf("wrote %lld bytes\n", (long long)bytes.size());
            return 0;
        }
    }
    // A document generated in this process has already raised this peak. Writing it in one run and
    // reading it in another leaves only the file's bytes before the read.
    const long before = maxRssKiB();
    const double c0 = cpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    // The CPU readings sit outside the two clock readings, so their own cost stays out of the
    // elapsed time.
    zksheet::DocumentResult r = zksheet::readDocument(bytes);
    const auto t1 = std::chrono::steady_clock::now();
    const double c1 = cpuMs();
    // A refused document exits with 1, a file that cannot be opened or written with 2. The result
    // is dereferenced only after this test.
    if (!r.ok()) {
        std::fprintf(stderr, "refused: %s\n", qPrintable(r.error));
        return 1;
    }
    size_t cells = 0;
    for (const auto& sh : r->sheets)
        cells += sh.cells.size();
    std::printf("document %lld bytes, %zu cells: read in %.2f ms (CPU %.2f ms); peak RSS %.1f MiB "
                "(%.1f MiB before the read)\n",
                (long long)bytes.size(), cells,
                std::chrono::duration<double, std::milli>(t1 - t0).count(), c1 - c0,
                double(maxRssKiB()) / 1024.0, double(before) / 1024.0);
    return 0;
}
