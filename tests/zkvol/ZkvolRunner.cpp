/*
 * Starts the zkvol binary as a child process, waits for it to end and returns its exit status with
 * all it wrote. Standard input is /dev/null, and the two output streams go to files in a temporary
 * folder that are read after the exit. With files in place of pipes the child cannot stall on a
 * full pipe while the parent waits. MakeEnvironment builds the child's environment from the
 * parent's, the test defaults and the caller's changes.
 */
#include "ZkvolRunner.h"
#include "FileBytes.h"
#include "TempFolder.h"

#include "VolumeFixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace zkvoltest {

namespace {

std::vector<std::string> MakeEnvironment(const Environment& changes)
{
    Environment all{{"ZKVIEWER_VOLUME_KEY", std::string(zktest::TestKey)},
                    {"ZKVIEWER_VOLUME_KEY_FILE", std::nullopt}};
    // Applied after the defaults, so a caller can replace the test key or unset it.
    for (const auto& [name, value] : changes)
        all[name] = value;
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // Every name in the merged map is dropped from the inherited entries, also one without a
        // value. That is how a variable gets unset, and it keeps a name from appearing twice.
        if (!all.contains(name))
            result.push_back(entry);
    }
    for (const auto& [name, value] : all) {
        if (value)
            result.push_back(name + "=" + *value);
    }
    return result;
}

} // namespace

Result Zkvol(const std::vector<std::string>& args, const Environment& env)
{
    const zktest::TempFolder dir;
    const std::string outPath = dir.File("out");
    const std::string errPath = dir.File("err");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);

    std::vector<std::string> argStrings{ZKVOL_PATH};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argStrings, which must not change between here and the spawn; envp
    // depends on envStrings in the same way.
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings = MakeEnvironment(env);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    const int rc = posix_spawn(&pid, ZKVOL_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number and does not report it through errno.
    if (rc != 0)
        throw std::runtime_error(std::string("cannot start zkvol: ") + std::strerror(rc));
    int wstatus = 0;
    // A signal can interrupt the wait, which is then simply started again.
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }

    Result result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    const auto out = zktest::ReadFile(outPath);
    const auto err = zktest::ReadFile(errPath);
    result.out.assign(out.begin(), out.end());
    result.err.assign(err.begin(), err.end());
    return result;
}

} // namespace zkvoltest
