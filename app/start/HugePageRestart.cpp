#include "HugePageRestart.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

constexpr const char* Tunables = "GLIBC_TUNABLES";
constexpr const char* HugePages = "glibc.malloc.hugetlb=1";
// Set for the run again only: what GLIBC_TUNABLES was, "-" when unset and
// "=" before the value when set.
constexpr const char* Before = "ZKVIEWER_TUNABLES_BEFORE";

bool HugePagesOnRequestOnly()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(mode, line) && line.find("[madvise]") != std::string::npos;
}

void PutBack(const char* before)
{
    if (before[0] == '=')
        setenv(Tunables, before + 1, 1);
    else
        unsetenv(Tunables);
    unsetenv(Before);
}

} // namespace

void RestartWithHugePageMalloc(char* argv[])
{
    if (const char* before = std::getenv(Before)) {
        PutBack(std::string(before).c_str());
        return;
    }
    const char* now = std::getenv(Tunables);
    // Whatever the user says about huge pages stands.
    if ((now && std::strstr(now, "glibc.malloc.hugetlb")) || !HugePagesOnRequestOnly())
        return;
    const std::string before = now ? std::string("=") + now : std::string("-");
    const std::string tunables = now && *now ? std::string(now) + ":" + HugePages : HugePages;
    if (setenv(Before, before.c_str(), 1) != 0 || setenv(Tunables, tunables.c_str(), 1) != 0) {
        PutBack(before.c_str());
        return;
    }
    // By the file's own path: the kernel names the process after the file it
    // runs, and /proc/self/exe would name it "exe".
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        execv(self.c_str(), argv);
    // Not run again: this process goes on as it is.
    PutBack(before.c_str());
}
