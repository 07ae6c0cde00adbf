// For the restart tests: prints a line before the restart (twice when the
// program ran again), then GLIBC_TUNABLES as the program sees it, whether a
// large block came on pages marked for huge pages, whether the restart's own
// variable is left, the process's name, and the arguments.
#include "HugePageRestart.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Shown(const char* value)
{
    return value ? "=" + std::string(value) : std::string("unset");
}

// Whether the mapping that holds p is marked for huge pages.
bool MarkedForHugePages(const void* p)
{
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    bool bInside = false;
    for (std::string line; std::getline(maps, line);) {
        unsigned long from = 0;
        unsigned long to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2)
            bInside = from <= at && at < to;
        else if (bInside && line.starts_with("VmFlags:"))
            return line.find(" hg") != std::string::npos;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    std::printf("start\n");
    std::fflush(stdout);
    RestartWithHugePageMalloc(argv);
    std::printf("tunables %s\n", Shown(std::getenv("GLIBC_TUNABLES")).c_str());
    void* large = std::malloc(std::size_t(8) << 20);
    std::printf("huge pages %s\n", MarkedForHugePages(large) ? "yes" : "no");
    std::free(large);
    std::printf("left %s\n", Shown(std::getenv("ZKVIEWER_TUNABLES_BEFORE")).c_str());
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    std::printf("name %s\n", name.c_str());
    for (int i = 1; i < argc; ++i)
        std::printf("arg %s\n", argv[i]);
    return 0;
}
