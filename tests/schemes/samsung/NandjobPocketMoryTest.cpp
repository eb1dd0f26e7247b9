// The nandjob program running a job file for "Samsung PocketMory
// Filesystem" on this part: the regions, a blank context region and
// reserved area in the image, a bad data block on one socket; every socket
// passes erase, program, verify and read.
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

TEST(NandjobPocketMory, JobFilePassesOnEverySocket)
{
    const auto dir = std::filesystem::temp_directory_path() / ("pocketmory_nandjob_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    {
        std::ofstream f(dir / "image.bin", std::ios::binary);
        std::vector<char> block(64 * 4096);
        for (int b = 0; b < 48; ++b) {
            for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 7 + b * 13) & 0xFF);
            // The context region and the reserved area are blank.
            if (b >= 20 && b < 32) std::fill(block.begin(), block.end(), '\xFF');
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    {
        std::ofstream f(dir / "job.toml");
        f << "image = \"image.bin\"\nimage_main_only = true\nsockets = [1, 2, 3, 4]\nfpga = \"accelerated\"\n"
             "operations = [\"erase\", \"program\", \"verify\", \"read\"]\nread_back = \"read.bin\"\n\n"
             "[settings]\n\"Bad block handling type\" = 0x6F\n";
        const unsigned long r[7][4] = {{1, 1, 1, 0}, {2, 5, 2, 0}, {6, 9, 4, 0}, {10, 19, 8, 0},
                                       {20, 23, 4, 0}, {24, 31, 8, 0}, {32, 0xFFFFFFFF, 24, 0}};
        const char* const names[4] = {"Start", "End", "Length", "Option"};
        for (int n = 0; n < 7; ++n)
            for (int k = 0; k < 4; ++k) f << "\"PocketMory " << n + 1 << " " << names[k] << "\" = " << r[n][k] << "\n";
        f << "\n[[socket]]\nsocket = 4\nbad_blocks = [12, 40]\n";
    }
    const std::string cmd = std::string(NANDJOB_EXE) + " '" + (dir / "job.toml").string() + "' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int st = pclose(p);
    std::vector<char> readBack;
    {
        std::ifstream f(dir / "read.bin", std::ios::binary);
        readBack.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(WIFEXITED(st)) << out;
    EXPECT_EQ(WEXITSTATUS(st), 0) << out;
    for (const char* line : {"1       pass", "2       pass", "3       pass", "4       pass"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_NE(out.find("Bad blocking scheme = Samsung PocketMory Filesystem"), std::string::npos) << out;
    ASSERT_EQ(readBack.size(), 48u * 64 * 4320);
    // Socket 4's replaced blocks read back as the image's.
    for (int b : {12, 40})
        for (std::size_t i = 0; i < 4096; ++i)
            ASSERT_EQ(readBack[(static_cast<std::size_t>(b) * 64 + 5) * 4320 + i], static_cast<char>((i * 7 + b * 13) & 0xFF))
                << b << " " << i;
}

}  // namespace
