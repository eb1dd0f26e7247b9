// The table partition schemes that refuse this part's page, run by the
// nandjob program as a user would: the job ends with the module's error.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct RunResult {
    int status;
    std::string out;
};

RunResult RunNandjob(const std::string& args)
{
    const std::string cmd = std::string(NANDJOB_EXE) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    RunResult r{-1, ""};
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

TEST(PartitionNandjob, SchemesOfLargePagesOnlyEndWithTheirError)
{
    struct Case {
        const char* id;
        const char* settings;
        const char* error;
    };
    const Case cases[] = {
        {"0xF9", "--set \"ALG_MBBS: Partition 0 Start=0\" --set \"ALG_MBBS: Partition 0 Length=3\" "
                 "--set \"ALG_MBBS: Partition 0 Size=3\"",
         "job error 553: This BBM only support large page device."},
        {"0xF4", "", "job error 553: Not supported NAND GEOMETRY "},
    };
    for (const Case& c : cases) {
        const RunResult r =
            RunNandjob(std::string("-q --set \"Bad block handling type=") + c.id + "\" " + c.settings);
        EXPECT_EQ(r.status, 3) << c.id << "\n" << r.out;
        EXPECT_NE(r.out.find(c.error), std::string::npos) << c.id << "\n" << r.out;
    }
}

}  // namespace
