// Writes zkvol.1, zkviewer.1 and zkvol's bash completion into a folder, from
// the same tables and texts that the programs' help shows.
#include "Manuals.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

namespace {

void WriteFile(const std::string& path, void (*write)(std::ostream&))
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    write(out);
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: zk_manuals OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    try {
        WriteFile(dir + "/zkvol.1", WriteZkvolManual);
        WriteFile(dir + "/zkviewer.1", WriteViewerManual);
        WriteFile(dir + "/zkvol.bash", WriteZkvolCompletion);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zk_manuals: %s\n", e.what());
        return 1;
    }
    return 0;
}
