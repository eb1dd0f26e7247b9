// The nandjob program running "Samsung GBBM2" on this part: its 4096-byte
// pages have no PCB spare layout, so power-up ends the job with 552.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(NandjobGbbm2, ThisPartEndsWithNotDefinedSpareArea)
{
    const auto dir = std::filesystem::temp_directory_path() / ("samsung_nandjob_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto image = dir / "image.bin";
    {
        std::ofstream f(image, std::ios::binary);
        const std::vector<char> block(64 * 4096, '\x5A');
        for (int b = 0; b < 10; ++b) f.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    const std::string cmd = std::string(NANDJOB_EXE) + " --image '" + image.string() +
                            "' --main-only --sockets 1 2 3 4 --set 'Bad block handling type=0x21'"
                            " --set 'Unlocked area: Start block=256' --set 'RBA area: Start block=2040'"
                            " --set 'RBA area: Number of blocks=8' --set 'UBA area: Start block=0'"
                            " --set 'OS: Start block=0' --set 'OS: Number of blocks=1' --ops erase program 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int st = pclose(p);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(st)) << out;
    EXPECT_EQ(WEXITSTATUS(st), 3) << out;
    EXPECT_NE(out.find("job error 552: Not defined spare area."), std::string::npos) << out;
    EXPECT_NE(out.find("m_usRBAStartNo=2040, m_usRBABlkAmount=8"), std::string::npos) << out;
}

}  // namespace
