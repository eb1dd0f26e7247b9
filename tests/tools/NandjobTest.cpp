// Runs the nandjob program on job files, as a user would, and checks its
// exit status, its result table and the devices' contents it dumps.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPage = 4320, kMain = 4096, kPages = 64, kBlock = kPage * kPages;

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

class NandjobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = fs::temp_directory_path() /
              ("nandjob-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string Write(const std::string& name, const std::string& text)
    {
        const fs::path p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }

    std::vector<std::uint8_t> Read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    fs::path dir;
};

// An image of whole blocks: random main areas, erased spare areas.
std::vector<std::uint8_t> MakeImage(std::size_t blocks, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> img(blocks * kBlock, 0xFF);
    for (std::size_t page = 0; page < blocks * kPages; ++page)
        for (std::size_t i = 0; i < kMain; ++i) img[page * kPage + i] = static_cast<std::uint8_t>(rng());
    return img;
}

// Where the skip layout puts logical block k: the k-th good block.
std::vector<std::size_t> SkipLayout(std::size_t blocks, const std::set<std::size_t>& bad)
{
    std::vector<std::size_t> phys;
    for (std::size_t b = 0; phys.size() < blocks; ++b)
        if (!bad.count(b)) phys.push_back(b);
    return phys;
}

TEST_F(NandjobTest, MalformedJobFilesGetAClearMessage)
{
    struct Case {
        const char* what;
        std::string toml;
        std::string expect;
    } cases[] = {
        {"syntax", "sockets = [1, 2\n", "job.toml:"},
        {"unknown key", "sokets = [1]\n", "sokets: unknown key"},
        {"socket out of range", "sockets = [5]\n", "sockets[0]: value 5 out of range 1..4"},
        {"operation", "operations = [\"burn\"]\n", "operations[0]: \"burn\" is not one of"},
        {"fpga kind", "fpga = \"turbo\"\n", "fpga: \"turbo\" is not one of"},
        {"socket key", "[[socket]]\nsocket = 1\nbad = [3]\n", "socket[0].bad: unknown key"},
        {"bad block past the device", "[[socket]]\nsocket = 1\nbad_blocks = [2048]\n", "bad block 2048 past the device"},
        {"setting type", "[settings]\n\"Bad block handling type\" = \"one\"\n", "must be an integer"},
        {"socket twice", "sockets = [1, 1]\n", "listed twice"},
        {"described but not in use", "sockets = [1]\n[[socket]]\nsocket = 2\n", "is not in \"sockets\""},
    };
    for (auto& c : cases) {
        RunResult r = RunNandjob(Write("job.toml", c.toml));
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
        EXPECT_NE(r.out.find(c.expect), std::string::npos) << c.what << "\n" << r.out;
    }
}

TEST_F(NandjobTest, ImagesThatCannotBeUsed)
{
    RunResult r = RunNandjob(Write("job.toml", "image = \"missing.bin\"\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("missing.bin: cannot be read"), std::string::npos) << r.out;

    std::ofstream(dir / "short.bin", std::ios::binary) << std::string(1000, 'x');
    r = RunNandjob(Write("job.toml", "image = \"" + (dir / "short.bin").string() + "\"\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("is not a whole number of 4320-byte pages"), std::string::npos) << r.out;
}

TEST_F(NandjobTest, HelpNamesEveryField)
{
    RunResult r = RunNandjob("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* f : {"image_main_only", "bad_blocks", "program_fail", "bit_flips", "device_id", "absent",
                          "stuck_busy", "dump_dir", "read_back", "--set", "--sockets", "--ops"})
        EXPECT_NE(r.out.find(f), std::string::npos) << f;
}

// Checks one socket's dump against the skip layout of the image.
void ExpectSkipLayout(const std::vector<std::uint8_t>& dump, const std::vector<std::uint8_t>& image,
                      const std::set<std::size_t>& bad, const std::string& what)
{
    const std::size_t blocks = image.size() / kBlock;
    const std::vector<std::size_t> phys = SkipLayout(blocks, bad);
    ASSERT_GE(dump.size(), (phys.back() + 1) * kBlock) << what;
    for (std::size_t k = 0; k < blocks; ++k) {
        const bool same = std::equal(image.begin() + static_cast<std::ptrdiff_t>(k * kBlock),
                                     image.begin() + static_cast<std::ptrdiff_t>((k + 1) * kBlock),
                                     dump.begin() + static_cast<std::ptrdiff_t>(phys[k] * kBlock));
        EXPECT_TRUE(same) << what << ": logical block " << k << " at physical " << phys[k];
    }
    // Nothing else was written, bad blocks aside (they keep their factory marks).
    for (std::size_t b = 0; b * kBlock < dump.size(); ++b) {
        if (bad.count(b) || std::find(phys.begin(), phys.end(), b) != phys.end()) continue;
        for (std::size_t i = b * kBlock; i < (b + 1) * kBlock; ++i)
            if (dump[i] != 0xFF) {
                ADD_FAILURE() << what << ": block " << b << " holds data at byte " << i - b * kBlock;
                break;
            }
    }
}

TEST_F(NandjobTest, DemoJobPassesOnEverySocket)
{
    RunResult r = RunNandjob("-q");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* line : {"1       pass", "2       pass", "3       pass", "4       pass"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    EXPECT_NE(r.out.find("program"), std::string::npos);
}

TEST_F(NandjobTest, SkipJobLaysTheImageAroundEachSocketsBadBlocks)
{
    const std::vector<std::uint8_t> image = MakeImage(6, 7);
    std::ofstream(dir / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    const std::vector<std::set<std::size_t>> bad = {{1}, {0 + 2, 3}, {}, {5, 6, 7}};
    // The CPU path's full-device blank check is left to the faster paths.
    for (const char* fpga : {"standard", "accelerated", "quickstride"}) {
        const bool cpu = std::string(fpga) == "standard";
        std::string toml = "image = \"" + (dir / "image.bin").string() + "\"\n"
                           "fpga = \"" + fpga + "\"\nfpga_revision = " + (cpu ? "0" : "5") + "\n"
                           "operations = [\"erase\", " + (cpu ? "" : "\"blankcheck\", ") + "\"program\", \"verify\"]\n"
                           "dump_dir = \"" + (dir / "out").string() + "\"\n"
                           "[settings]\n\"Bad block handling type\" = 0x1\n";
        for (int s = 1; s <= 4; ++s) {
            toml += "[[socket]]\nsocket = " + std::to_string(s) + "\nbad_blocks = [";
            bool first = true;
            for (auto b : bad[static_cast<std::size_t>(s - 1)]) toml += (first ? "" : ", ") + std::to_string(b), first = false;
            toml += "]\n";
        }
        RunResult r = RunNandjob("-q " + Write("job.toml", toml));
        ASSERT_EQ(r.status, 0) << fpga << "\n" << r.out;
        for (int s = 1; s <= 4; ++s)
            ExpectSkipLayout(Read(dir / "out" / ("socket" + std::to_string(s) + ".bin")), image,
                             bad[static_cast<std::size_t>(s - 1)], std::string(fpga) + " socket " + std::to_string(s));
    }
}

TEST_F(NandjobTest, AFailingSocketIsReportedAndTheOthersFinish)
{
    const std::vector<std::uint8_t> image = MakeImage(4, 9);
    std::ofstream(dir / "image.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    const std::string toml = "image = \"" + (dir / "image.bin").string() + "\"\n"
                             "fpga = \"standard\"\nsockets = [1, 2, 3]\n"
                             "operations = [\"erase\", \"program\", \"verify\"]\n"
                             "dump_dir = \"" + (dir / "out").string() + "\"\n"
                             "[settings]\n\"Bad block handling type\" = 1\n"
                             "[[socket]]\nsocket = 2\nprogram_fail = [{ block = 2, page = 5 }]\n";
    RunResult r = RunNandjob("-q " + Write("job.toml", toml));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("2       fail   program          block 2 page 5"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("1       pass"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3       pass"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("4       "), std::string::npos) << r.out;
    for (int s : {1, 3}) ExpectSkipLayout(Read(dir / "out" / ("socket" + std::to_string(s) + ".bin")), image, {}, "socket " + std::to_string(s));
}

TEST_F(NandjobTest, MainOnlyImageGetsErasedSpareAndReadsBack)
{
    std::vector<std::uint8_t> mainOnly(2 * kPages * kMain);
    std::mt19937 rng(11);
    for (auto& b : mainOnly) b = static_cast<std::uint8_t>(rng());
    std::ofstream(dir / "main.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(mainOnly.data()), static_cast<std::streamsize>(mainOnly.size()));
    const std::string args = "-q --image " + (dir / "main.bin").string() + " --main-only --fpga standard --sockets 4"
                             " --ops erase program verify read --set \"Bad block handling type=1\" --read-back " + (dir / "read.bin").string();
    RunResult r = RunNandjob(args);
    ASSERT_EQ(r.status, 0) << r.out;
    const std::vector<std::uint8_t> back = Read(dir / "read.bin");
    ASSERT_EQ(back.size(), 2 * kBlock);
    for (std::size_t p = 0; p < 2 * kPages; ++p) {
        EXPECT_TRUE(std::equal(mainOnly.begin() + static_cast<std::ptrdiff_t>(p * kMain),
                               mainOnly.begin() + static_cast<std::ptrdiff_t>((p + 1) * kMain),
                               back.begin() + static_cast<std::ptrdiff_t>(p * kPage))) << "page " << p;
        for (std::size_t i = kMain; i < kPage; ++i) ASSERT_EQ(back[p * kPage + i], 0xFF) << "page " << p;
    }
}

TEST_F(NandjobTest, SettingsTheModuleRejectsShowItsError)
{
    RunResult r = RunNandjob("-q --set \"Verify Level=33\"");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("job error 553: Unexpected setting for Verify Level"), std::string::npos) << r.out;
    r = RunNandjob("-q --set \"Bad block handling type=0x7777\"");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_NE(r.out.find("job error"), std::string::npos) << r.out;
    r = RunNandjob("-q --set \"Verify Level=abc\"");
    EXPECT_EQ(r.status, 2) << r.out;
}

}  // namespace
