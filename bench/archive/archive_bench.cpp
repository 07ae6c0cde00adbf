// zkvol export --all on a volume of 1,000 tables of mixed sizes (about 5,000
// pages): pages per second and the peak memory of the process, on one worker
// and on one per core, and LibreOffice headless converting the same tables
// as CSV files to PDF, all in one run so the figures compare as ratios.
//
// Then the same export with the archive layout of a 案卷 (--archive-volume:
// cover, list, numbered pages, closing note) against the plain one, in
// alternating rounds, the best of each compared.
//
//   archive_bench [--tables N] [--dir DIR] [--no-libreoffice] [--rounds N]
//   archive_bench --layout-only [--rounds N]    (only the layout's cost)
//
// The volume is written once under DIR (default /tmp/zkviewer-bench/archive).
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Run
{
    int status = -1;
    double seconds = 0;
    long peakKb = 0; // of the process and its children
    double cpuSeconds = 0;
};

// Runs a program, its output to /dev/null, and measures it.
Run Measure(const std::vector<std::string>& args)
{
    std::fflush(stdout); // the child must not write our buffered lines again
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Run r;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.peakKb = usage.ru_maxrss;
    r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return r;
}

long Pages(const fs::path& pdf)
{
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processFile(pdf.string().c_str());
        return long(QPDFPageDocumentHelper(q).getAllPages().size());
    } catch (const std::exception&) {
        return -1;
    }
}

// Mixed sizes: many short forms, some lists of several pages, a few long ones.
int RowsOf(int table)
{
    static const int sizes[] = {12, 12, 30, 60, 60, 120, 180, 300, 450, 700};
    return sizes[(table * 7) % 10];
}

void WriteSource(const fs::path& src, int tables)
{
    fs::create_directories(src);
    for (int t = 0; t < tables; ++t) {
        const fs::path folder =
            src / ("楼" + std::to_string(t / 50)) / ("分部" + std::to_string(t / 10));
        fs::create_directories(folder);
        std::ofstream out(folder / ("表" + std::to_string(t) + ".csv"));
        out << "序号,材料名称,规格,数量,检验结论\n";
        for (int r = 0; r < RowsOf(t); ++r)
            out << r + 1 << ",钢筋" << r << ",HRB400 Φ" << 8 + r % 20 << ',' << (r * 37) % 1000
                << ",合格\n";
    }
}

void Report(const char* what, const Run& r, long pages)
{
    std::printf("%-34s %8.1f s %8ld pages %9.1f pages/s %8.1f MiB peak%s\n", what, r.seconds, pages,
                pages / r.seconds, r.peakKb / 1024.0, r.status == 0 ? "" : "  (failed)");
}

} // namespace

int main(int argc, char** argv)
{
    int tables = 1000;
    fs::path dir = "/tmp/zkviewer-bench/archive";
    bool bOffice = true;
    bool bLayoutOnly = false;
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--tables" && i + 1 < argc)
            tables = std::atoi(argv[++i]);
        else if (a == "--dir" && i + 1 < argc)
            dir = argv[++i];
        else if (a == "--no-libreoffice")
            bOffice = false;
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--layout-only")
            bLayoutOnly = true;
    }
    setenv("ZKVIEWER_VOLUME_KEY", "bench-key-012345", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path src = dir / ("src-" + std::to_string(tables));
    const fs::path volume = dir / ("archive-" + std::to_string(tables) + ".zkv4");
    if (!fs::exists(volume)) {
        fs::remove_all(src);
        WriteSource(src, tables);
        if (Measure({ZKVOL_PATH, "build", src.string(), "-o", volume.string()}).status != 0) {
            std::fprintf(stderr, "cannot build the volume\n");
            return 2;
        }
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::printf("%d tables, %u cores\n", tables, cores);

    const fs::path one = dir / "one.pdf", all = dir / "all.pdf", volumeOut = dir / "volume.pdf";
    {
        // The archive layout's cost: plain and laid out in turn, each at its best.
        Run plain, laidOut;
        plain.seconds = laidOut.seconds = 1e300;
        for (int round = 0; round < rounds; ++round) {
            const Run p = Measure(
                {ZKVOL_PATH, "export", volume.string(), "--all", "-o", all.string(), "--force"});
            const Run v = Measure({ZKVOL_PATH, "export", volume.string(), "--all", "-o",
                                   volumeOut.string(), "--force", "--archive-volume"});
            std::printf("round %d: plain %.2f s, archive layout %.2f s\n", round + 1, p.seconds,
                        v.seconds);
            if (p.seconds < plain.seconds)
                plain = p;
            if (v.seconds < laidOut.seconds)
                laidOut = v;
        }
        Report("zkvol export --all (best)", plain, Pages(all));
        Report("  --archive-volume (best)", laidOut, Pages(volumeOut));
        std::printf("archive layout against plain export, time: %.3fx\n",
                    laidOut.seconds / plain.seconds);
        if (bLayoutOnly)
            return plain.status == 0 && laidOut.status == 0 ? 0 : 1;
    }
    const Run r1 = Measure({ZKVOL_PATH, "export", volume.string(), "--all", "-o", one.string(),
                            "--force", "--jobs", "1"});
    const long pages = Pages(one);
    Report("zkvol export --all, 1 worker", r1, pages);
    const Run rn = Measure({ZKVOL_PATH, "export", volume.string(), "--all", "-o", all.string(),
                            "--force", "--jobs", std::to_string(cores)});
    Report(("zkvol export --all, " + std::to_string(cores) + " workers").c_str(), rn, Pages(all));
    std::printf("speed-up from %u cores: %.2fx\n", cores, r1.seconds / rn.seconds);

    if (!bOffice)
        return 0;
    if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
        std::printf("LibreOffice (soffice) is not installed: its comparison is skipped\n");
        return 0;
    }
    // One soffice run converts every CSV, with a profile of its own.
    const fs::path office = dir / "office";
    fs::remove_all(office);
    fs::create_directories(office);
    std::vector<std::string> args{
        "soffice",      "-env:UserInstallation=file://" + (dir / "office-profile").string(),
        "--headless",   "--convert-to",
        "pdf",          "--outdir",
        office.string()};
    for (const auto& e : fs::recursive_directory_iterator(src))
        if (e.path().extension() == ".csv")
            args.push_back(e.path().string());
    const Run ro = Measure(args);
    long officePages = 0;
    for (const auto& e : fs::directory_iterator(office))
        if (e.path().extension() == ".pdf")
            officePages += std::max(0L, Pages(e.path()));
    Report("LibreOffice CSV to PDF", ro, officePages);
    std::printf("zkvol (all cores) against LibreOffice, pages/s: %.2fx\n",
                (double(pages) / rn.seconds) / (double(officePages) / ro.seconds));
    return 0;
}
