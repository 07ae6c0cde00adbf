// The start that asks the C library for huge pages: it runs the program again
// only where that helps and the user has not said otherwise, keeps the
// arguments, and leaves GLIBC_TUNABLES as it found it for the processes the
// viewer starts.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

bool HugePagesOnRequestOnly()
{
    std::ifstream mode("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(mode, line) && line.find("[madvise]") != std::string::npos;
}

std::string Shown(const std::optional<std::string>& value)
{
    return value ? "=" + *value : std::string("unset");
}

} // namespace

TEST(HugePageRestart, RunsAgainOnceAndPutsTheEnvironmentBack)
{
    struct Case
    {
        const char* name;
        std::optional<std::string> tunables;
        bool bUserSaidSo; // the user's own setting for huge pages
        bool bUserSaidOn;
    };
    const Case cases[] = {
        {"unset", std::nullopt, false, false},
        {"empty", std::string(), false, false},
        {"other tunables", std::string("glibc.malloc.check=0:glibc.malloc.tcache_count=7"), false,
         false},
        {"huge pages off", std::string("glibc.malloc.hugetlb=0"), true, false},
        {"huge pages on", std::string("glibc.malloc.tcache_count=7:glibc.malloc.hugetlb=1"), true,
         true},
    };
    const bool bMadvise = HugePagesOnRequestOnly();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("GLIBC_TUNABLES"));
        env.remove(QStringLiteral("ZKVIEWER_TUNABLES_BEFORE"));
        if (c.tunables)
            env.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromStdString(*c.tunables));
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(QStringLiteral(HUGE_PAGE_RESTART_PROBE),
                    {QStringLiteral("一 two"), QString(), QStringLiteral("--three")});
        ASSERT_TRUE(probe.waitForFinished(30000));
        ASSERT_EQ(probe.exitCode(), 0);

        const bool bRestart = bMadvise && !c.bUserSaidSo;
        // The C library asks for huge pages only where the kernel wants asking.
        const bool bHuge = bMadvise && (bRestart || c.bUserSaidOn);
        const std::string expected =
            std::string(bRestart ? "start\nstart\n" : "start\n") + "tunables " + Shown(c.tunables) +
            "\n" + "huge pages " + (bHuge ? "yes" : "no") + "\n" + "left unset\n" +
            // Its own name, as the kernel cuts it, not "exe".
            "name " + std::string("huge_page_restart_probe").substr(0, 15) + "\n" +
            "arg 一 two\n"
            "arg \n"
            "arg --three\n";
        EXPECT_EQ(probe.readAllStandardOutput().toStdString(), expected);
    }
}
