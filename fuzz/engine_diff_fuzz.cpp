// libFuzzer target of the engine's differential test: the input drives the
// SQL grammar, and the script runs through the unchanged library and through
// the volume engine without and with its cipher. Any difference in rows,
// errors or final contents, or a deciphered file that is not the plain one,
// is a fault: the report and the script go to stderr and the run aborts.
#include "EngineDiff.h"
#include "SqlGenerator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// One folder per process for the three database files; on tmpfs where there is one.
const std::string& Folder()
{
    static const std::string path = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string dir = std::string(base) + "/engine_diff_fuzz." + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        return dir;
    }();
    return path;
}

void RemoveFolder()
{
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The folder's name is made before the exit handler is registered, so
    // that it is destroyed after the handler has run.
    static const bool cleanup = [] {
        Folder();
        return std::atexit(RemoveFolder) == 0;
    }();
    (void)cleanup;
    const enginediff::Script script = enginediff::GenerateScript(data, size);
    const std::string report = enginediff::RunDifferential(script, Folder());
    if (!report.empty()) {
        std::fprintf(stderr, "engines differ: %s\n--- script:\n%s", report.c_str(),
                     enginediff::ScriptText(script).c_str());
        std::abort();
    }
    return 0;
}
