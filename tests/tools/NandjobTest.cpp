// Runs the nandjob program on job files, as a user would, and checks its
// exit status, its result table and the devices' contents it dumps.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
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

int ExitStatus(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : -1; }

// Runs nandjob through the shell with stdout and stderr into one pipe.
RunResult RunNandjob(const std::string& args, const std::string& cwd = "", const std::string& env = "")
{
    const std::string cmd =
        (cwd.empty() ? "" : "cd '" + cwd + "' && ") + env + std::string(NANDJOB_EXE) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    RunResult r{-1, ""};
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    r.status = ExitStatus(pclose(p));
    return r;
}

bool Has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// Reads from fd until `until` appears in what was read (empty: until the
// end); false when nothing more came for a long while.
bool ReadUntil(int fd, std::string& got, const std::string& until)
{
    std::array<char, 4096> buf;
    for (;;) {
        if (!until.empty() && Has(got, until)) return true;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 300000) <= 0) return false;   // a hung program, not a slow one
        const ssize_t n = read(fd, buf.data(), buf.size());
        if (n <= 0) return until.empty();
        got.append(buf.data(), static_cast<std::size_t>(n));
    }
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

    std::string WriteImage(const std::string& name, const std::vector<std::uint8_t>& image)
    {
        const fs::path p = dir / name;
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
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

std::string BlockList(const std::set<std::size_t>& blocks)
{
    std::string s = "[";
    for (auto b : blocks) s += (s.size() > 1 ? ", " : "") + std::to_string(b);
    return s + "]";
}

// Checks one socket's dump against a layout of the image: image block k
// on physical block phys[k] (blocks of `blockBytes`); every other block
// erased, bad blocks and `own` blocks (the scheme's) aside.
void ExpectLayout(const std::vector<std::uint8_t>& dump, const std::vector<std::uint8_t>& image,
                  const std::vector<std::size_t>& phys, const std::set<std::size_t>& skip, std::size_t blockBytes,
                  const std::string& what)
{
    const std::size_t blocks = image.size() / blockBytes;
    ASSERT_GE(dump.size(), (*std::max_element(phys.begin(), phys.end()) + 1) * blockBytes) << what;
    for (std::size_t k = 0; k < blocks; ++k) {
        const bool same = std::equal(image.begin() + static_cast<std::ptrdiff_t>(k * blockBytes),
                                     image.begin() + static_cast<std::ptrdiff_t>((k + 1) * blockBytes),
                                     dump.begin() + static_cast<std::ptrdiff_t>(phys[k] * blockBytes));
        EXPECT_TRUE(same) << what << ": logical block " << k << " at physical " << phys[k];
    }
    // Nothing else was written (bad blocks keep their factory marks).
    for (std::size_t b = 0; b * blockBytes < dump.size(); ++b) {
        if (skip.count(b) || std::find(phys.begin(), phys.end(), b) != phys.end()) continue;
        for (std::size_t i = b * blockBytes; i < (b + 1) * blockBytes; ++i)
            if (dump[i] != 0xFF) {
                ADD_FAILURE() << what << ": block " << b << " holds data at byte " << i - b * blockBytes;
                break;
            }
    }
}

// Checks one socket's dump against the skip layout of the image.
void ExpectSkipLayout(const std::vector<std::uint8_t>& dump, const std::vector<std::uint8_t>& image,
                      const std::set<std::size_t>& bad, const std::string& what, std::size_t blockBytes = kBlock)
{
    ExpectLayout(dump, image, SkipLayout(image.size() / blockBytes, bad), bad, blockBytes, what);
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
        {"socket without number", "[[socket]]\nbad_blocks = [3]\n", "socket[0].socket: missing"},
        {"bad block past the device", "[[socket]]\nsocket = 1\nbad_blocks = [2048]\n", "bad block 2048 past the device"},
        {"program fail past the block", "[[socket]]\nsocket = 1\nprogram_fail = [{ block = 1, page = 64 }]\n",
         "program_fail block 1 page 64 past the device"},
        {"bit flip past the page", "[[socket]]\nsocket = 1\nbit_flips = [{ block = 0, page = 0, byte = 4320 }]\n",
         "byte 4320 past the device"},
        {"bit out of range", "[[socket]]\nsocket = 1\nbit_flips = [{ block = 0, page = 0, byte = 1, bit = 8 }]\n",
         "bit_flips[0].bit: value 8 out of range 0..7"},
        {"device ID wider than a byte", "[[socket]]\nsocket = 1\ndevice_id = 0x1DC\n",
         "socket[0].device_id: value 476 out of range 0..255"},
        {"absent not a flag", "[[socket]]\nsocket = 1\nabsent = 1\n", "socket[0].absent: must be true or false"},
        {"setting type", "[settings]\n\"Bad block handling type\" = 1.5\n", "must be an integer or a text"},
        {"negative setting", "[settings]\n\"Verify Level\" = -1\n", "value -1 out of range"},
        {"socket twice", "sockets = [1, 1]\n", "listed twice"},
        {"described twice", "[[socket]]\nsocket = 2\n[[socket]]\nsocket = 2\n", "described twice"},
        {"described but not in use", "sockets = [1]\n[[socket]]\nsocket = 2\n", "is not in \"sockets\""},
        {"no socket", "sockets = []\n", "sockets: no socket in the job"},
        {"no operation", "operations = []\n", "operations: no operation in the job"},
        {"window too large", "window_blocks = 4096\n", "window_blocks: value 4096 out of range 0..2048"},
        {"read back without read", "read_back = \"r.bin\"\n", "has no \"read\" operation"},
        {"demo size", "demo_blocks = 0\n", "demo_blocks: value 0 out of range 1..2048"},
        {"device shape", "[device]\nshape = \"1k\"\n", "device.shape: \"1k\" is not one of 2k, 512"},
        {"device without shape", "[device]\nblocks = 64\n", "device.shape: missing"},
        {"device pages", "[device]\nshape = \"2k\"\npages = 3\n", "device: pages per block must be a power of two"},
        {"device bus", "[device]\nshape = \"512\"\nbus_width = 12\n", "device: bus width must be 8 or 16"},
        {"device id", "[device]\nshape = \"2k\"\nid = [1]\n", "device.id: must be [maker, device]"},
        {"device key", "[device]\nshape = \"2k\"\nsize = 1\n", "device.size: unknown key"},
        {"bad block past a test part", "[device]\nshape = \"2k\"\nblocks = 64\n[[socket]]\nsocket = 1\nbad_blocks = [64]\n",
         "bad block 64 past the device's 64 blocks"},
    };
    for (auto& c : cases) {
        RunResult r = RunNandjob(Write("job.toml", c.toml));
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
        EXPECT_TRUE(Has(r.out, c.expect)) << c.what << "\n" << r.out;
    }
}

TEST_F(NandjobTest, CommandLineMistakesExitWithTwo)
{
    struct Case {
        const char* args;
        const char* expect;
    } cases[] = {
        {"--no-such-option", "--no-such-option"},
        {"missing.toml", "missing.toml"},
        {"--full", "--full requires --bench"},
        {"--sockets 5", "--sockets"},
        {"--sockets 1 1", "socket 1 given twice"},
        {"--ops erase burn", "\"burn\" is not an operation"},
        {"--fpga turbo", "\"turbo\" is not an FPGA kind"},
        {"--set Verify", "expected \"Name=value\""},
        {"--set \"Verify Level=abc\"", "\"abc\" is not a number"},
        {"--set \"Verify Level=-1\"", "\"-1\" is not a number"},
        {"--window-blocks 5000", "--window-blocks"},
        {"--device 1k", "--device: \"1k\" is not one of 2k, 512"},
    };
    for (auto& c : cases) {
        RunResult r = RunNandjob(c.args);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.out;
        EXPECT_TRUE(Has(r.out, c.expect)) << c.args << "\n" << r.out;
    }
}

TEST_F(NandjobTest, ImagesThatCannotBeUsed)
{
    RunResult r = RunNandjob(Write("job.toml", "image = \"missing.bin\"\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.out, "missing.bin: cannot be read")) << r.out;

    fs::create_directories(dir / "folder.bin");
    r = RunNandjob("--image " + (dir / "folder.bin").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.out, "folder.bin: is a folder")) << r.out;

    WriteImage("empty.bin", {});
    r = RunNandjob("--image " + (dir / "empty.bin").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.out, "empty.bin: is empty")) << r.out;

    WriteImage("short.bin", std::vector<std::uint8_t>(kPage + 1000, 0x5A));
    r = RunNandjob(Write("job.toml", "image = \"short.bin\"\n"));
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.out, "5320 bytes is not a whole number of 4320-byte pages (main + spare)")) << r.out;
    // The same bytes are a whole main-area page and a piece.
    r = RunNandjob("--main-only --image " + (dir / "short.bin").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.out, "is not a whole number of 4096-byte pages (main areas only)")) << r.out;

    // One block more than the device has (a sparse file: nothing is written).
    std::ofstream(dir / "huge.bin").close();
    fs::resize_file(dir / "huge.bin", 2049 * kBlock);
    r = RunNandjob("--image " + (dir / "huge.bin").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(Has(r.out, "2049 blocks do not fit the device's 2048")) << r.out;
}

TEST_F(NandjobTest, HelpNamesEveryOptionAndField)
{
    RunResult r = RunNandjob("--help");
    EXPECT_EQ(r.status, 0);
    for (const char* f : {"image =", "image_main_only", "demo_blocks", "window_blocks", "sockets =", "fpga =",
                          "fpga_revision", "operations =", "dump_dir", "read_back", "[settings]", "[[socket]]",
                          "bad_blocks", "erase_fail", "program_fail", "bit_flips", "stored = false", "maker_id",
                          "device_id", "absent", "stuck_busy", "--image", "--main-only", "--set", "--set-text",
                          "--sockets", "--ops", "--fpga", "--fpga-revision", "--window-blocks", "--dump-dir",
                          "--read-back", "--quiet", "--bench", "--full", "Ctrl-C", "Exit status", "[device]", "shape =",
                          "main_bytes", "spare_bytes", "bus_width", "max_bad_blocks", "id = [", "--device"})
        EXPECT_TRUE(Has(r.out, f)) << f;
}

TEST_F(NandjobTest, DemoJobPassesOnEverySocket)
{
    RunResult r = RunNandjob("");
    EXPECT_EQ(r.status, 0) << r.out;
    // The job log, then every operation in order, each with its result.
    EXPECT_TRUE(Has(r.out, "Bad blocking scheme = Skip Bad Blocks")) << r.out;
    std::size_t at = r.out.find("\noperation ");
    for (const char* op : {"initialize", "power up", "erase", "blankcheck", "program", "verify", "power down"}) {
        std::string needle = "\n";
        needle += op;
        needle += ' ';
        at = r.out.find(needle, at);
        ASSERT_NE(at, std::string::npos) << op << "\n" << r.out;
        const std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
        EXPECT_TRUE(Has(line, " 0 ") && Has(line, "success")) << line;
    }
    for (const char* line : {"\n1       pass", "\n2       pass", "\n3       pass", "\n4       pass"})
        EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
    // No terminal: no progress line.
    EXPECT_FALSE(Has(r.out, "\r")) << r.out;
}

TEST_F(NandjobTest, SkipJobLaysTheImageAroundEachSocketsBadBlocks)
{
    const std::vector<std::uint8_t> image = MakeImage(6, 7);
    WriteImage("image.bin", image);
    const std::vector<std::set<std::size_t>> bad = {{1}, {0 + 2, 3}, {}, {5, 6, 7}};
    // The CPU path's full-device blank check is left to the faster paths.
    for (const char* fpga : {"standard", "accelerated", "quickstride"}) {
        const bool cpu = std::string(fpga) == "standard";
        std::string toml = "image = \"" + (dir / "image.bin").string() + "\"\n"
                           "fpga = \"" + fpga + "\"\nfpga_revision = " + (cpu ? "0" : "5") + "\n"
                           "operations = [\"erase\", " + (cpu ? "" : "\"blankcheck\", ") + "\"program\", \"verify\"]\n"
                           "dump_dir = \"" + (dir / "out").string() + "\"\n"
                           "[settings]\n\"Bad block handling type\" = 0x1\n";
        for (int s = 1; s <= 4; ++s)
            toml += "[[socket]]\nsocket = " + std::to_string(s) + "\nbad_blocks = " +
                    BlockList(bad[static_cast<std::size_t>(s - 1)]) + "\n";
        RunResult r = RunNandjob("-q " + Write("job.toml", toml));
        ASSERT_EQ(r.status, 0) << fpga << "\n" << r.out;
        for (int s = 1; s <= 4; ++s) {
            EXPECT_TRUE(Has(r.out, "wrote " + (dir / "out").string() + "/socket" + std::to_string(s) + ".bin")) << r.out;
            ExpectSkipLayout(Read(dir / "out" / ("socket" + std::to_string(s) + ".bin")), image,
                             bad[static_cast<std::size_t>(s - 1)], std::string(fpga) + " socket " + std::to_string(s));
        }
    }
}

// The host pages the image through windows of two blocks (the last one
// shorter): program, verify and read go window by window and the devices
// end up as with one window.
TEST_F(NandjobTest, ImageWindowsGiveTheSameDevicesAndReadBack)
{
    const std::vector<std::uint8_t> image = MakeImage(5, 21);
    WriteImage("image.bin", image);
    const std::vector<std::set<std::size_t>> bad = {{3}, {2, 4}, {}, {1}};
    for (const char* fpga : {"accelerated", "quickstride"}) {
        std::string toml = "image = \"image.bin\"\nwindow_blocks = 2\n"
                           "fpga = \"" + std::string(fpga) + "\"\nfpga_revision = 5\n"
                           "operations = [\"erase\", \"program\", \"verify\", \"read\"]\n"
                           "dump_dir = \"out\"\nread_back = \"read.bin\"\n"
                           "[settings]\n\"Bad block handling type\" = 1\n";
        for (int s = 1; s <= 4; ++s)
            toml += "[[socket]]\nsocket = " + std::to_string(s) + "\nbad_blocks = " +
                    BlockList(bad[static_cast<std::size_t>(s - 1)]) + "\n";
        RunResult r = RunNandjob("-q " + Write("job.toml", toml));
        ASSERT_EQ(r.status, 0) << fpga << "\n" << r.out;
        for (int s = 1; s <= 4; ++s)
            ExpectSkipLayout(Read(dir / "out" / ("socket" + std::to_string(s) + ".bin")), image,
                             bad[static_cast<std::size_t>(s - 1)], std::string(fpga) + " socket " + std::to_string(s));
        // Read takes the highest socket in the job, through its skip map.
        EXPECT_TRUE(Read(dir / "read.bin") == image) << fpga;
    }
}

TEST_F(NandjobTest, AFailingSocketIsReportedAndTheOthersFinish)
{
    // A device's failed page program fails its socket in the program on
    // every path.
    const std::vector<std::uint8_t> image = MakeImage(4, 9);
    WriteImage("image.bin", image);
    for (const char* fpga : {"fpga = \"standard\"\n", "fpga = \"accelerated\"\nfpga_revision = 5\n",
                             "fpga = \"quickstride\"\nfpga_revision = 3\n"}) {
        fs::remove_all(dir / "out");
        const std::string toml = "image = \"" + (dir / "image.bin").string() + "\"\n" + fpga +
                                 "sockets = [1, 2, 3]\n"
                                 "operations = [\"erase\", \"program\", \"verify\"]\n"
                                 "dump_dir = \"" + (dir / "out").string() + "\"\n"
                                 "[settings]\n\"Bad block handling type\" = 1\n"
                                 "[[socket]]\nsocket = 2\nprogram_fail = [{ block = 2, page = 5 }]\n";
        RunResult r = RunNandjob("-q " + Write("job.toml", toml));
        EXPECT_EQ(r.status, 1) << fpga << r.out;
        EXPECT_TRUE(Has(r.out, "\n2       fail    program          block 2 page 5 (0x2005")) << fpga << r.out;
        EXPECT_TRUE(Has(r.out, "during program)")) << fpga << r.out;
        EXPECT_TRUE(Has(r.out, "\n1       pass")) << fpga << r.out;
        EXPECT_TRUE(Has(r.out, "\n3       pass")) << fpga << r.out;
        EXPECT_FALSE(Has(r.out, "\n4       ")) << fpga << r.out;
        EXPECT_FALSE(fs::exists(dir / "out" / "socket4.bin"));
        for (int s : {1, 3})
            ExpectSkipLayout(Read(dir / "out" / ("socket" + std::to_string(s) + ".bin")), image, {},
                             std::string(fpga) + "socket " + std::to_string(s));
    }
}

// Each kind of injected fault fails its own socket, in the operation and at
// the address it belongs to, while the others go on.
TEST_F(NandjobTest, InjectedFaultsFailTheirSocketsAtTheirAddresses)
{
    struct Job {
        const char* what;
        std::string toml;
        std::vector<std::string> lines;
    } jobs[] = {
        {"program job",
         "fpga = \"accelerated\"\nfpga_revision = 5\ndemo_blocks = 4\n"
         "operations = [\"erase\", \"program\", \"verify\"]\n[settings]\n\"Bad block handling type\" = 1\n"
         "[[socket]]\nsocket = 1\nabsent = true\n"
         "[[socket]]\nsocket = 2\ndevice_id = 0xDA\n"
         "[[socket]]\nsocket = 3\nerase_fail = [2]\n"
         "[[socket]]\nsocket = 4\nbit_flips = [{ block = 1, page = 3, byte = 100, bit = 2, stored = false }]\n",
         {"\n1       fail    identification   ID 0x98 expected (during power up)",
          "\n2       fail    identification   ID 0xdc expected (during power up)",
          "\n3       fail    erase            block 2 page 0 (0x2000",
          "\n4       fail    verify           block 1 page 3 (0x1003"}},
        {"blank-check job",
         "fpga = \"accelerated\"\nfpga_revision = 5\ndemo_blocks = 1\n"
         "operations = [\"blankcheck\"]\n[settings]\n\"Bad block handling type\" = 1\n\"Verify Level\" = 10\n"
         "[[socket]]\nsocket = 1\nmaker_id = 0x2C\n"
         "[[socket]]\nsocket = 2\nbit_flips = [{ block = 3, page = 5, byte = 4200, bit = 0 }]\n"
         "[[socket]]\nsocket = 3\n"
         "[[socket]]\nsocket = 4\nstuck_busy = true\n",
         {"\n1       fail    identification   ID 0x98 expected (during power up)",
          "\n2       fail    blank check      block 3 page 5 (0x3005",
          "\n3       pass",
          "\n4       fail    read/bad blocks"}},
    };
    for (auto& j : jobs) {
        RunResult r = RunNandjob("-q " + Write("job.toml", j.toml));
        EXPECT_EQ(r.status, 1) << j.what << "\n" << r.out;
        for (auto& l : j.lines) EXPECT_TRUE(Has(r.out, l)) << j.what << ": " << l << "\n" << r.out;
    }
}

// The README's example job does what the README says of it.
TEST_F(NandjobTest, TheReadmeExampleJobRunsAsDocumented)
{
    std::ifstream in(NANDJOB_README);
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t a = readme.find("```toml\n");
    ASSERT_NE(a, std::string::npos);
    const std::size_t b = readme.find("```", a + 8);
    Write("job.toml", readme.substr(a + 8, b - a - 8));
    // Its image: eight blocks of main areas.
    std::vector<std::uint8_t> mainOnly(8 * kPages * kMain);
    std::mt19937 rng(3);
    for (auto& x : mainOnly) x = static_cast<std::uint8_t>(rng());
    WriteImage("image.bin", mainOnly);
    RunResult r = RunNandjob("-q job.toml", dir.string());
    EXPECT_EQ(r.status, 1) << r.out;
    // Socket 2's device fails a page program: the Quickstride walk reads
    // the page's status and fails the socket in the program.
    for (const char* line : {"\n1       pass\n", "\n2       fail    program          block 4 page 7 (0x4007",
                             "\n3       fail    blank check      block 1 page 3 (0x1003",
                             "\n4       fail    erase            block 2 page 0 (0x2000"}) {
        EXPECT_TRUE(Has(r.out, line)) << line << "\n" << r.out;
        EXPECT_TRUE(Has(readme, line)) << "the README shows " << line;
    }
    // Socket 1 holds the image with erased spare areas, and so does the
    // read-back (the other sockets left the job).
    std::vector<std::uint8_t> expect(8 * kBlock, 0xFF);
    for (std::size_t p = 0; p < 8 * kPages; ++p)
        std::copy_n(mainOnly.begin() + static_cast<std::ptrdiff_t>(p * kMain), kMain,
                    expect.begin() + static_cast<std::ptrdiff_t>(p * kPage));
    EXPECT_TRUE(Read(dir / "out" / "socket1.bin") == expect);
    EXPECT_TRUE(Read(dir / "read.bin") == expect);
}

TEST_F(NandjobTest, MainOnlyImageGetsErasedSpareAndReadsBack)
{
    std::vector<std::uint8_t> mainOnly(2 * kPages * kMain);
    std::mt19937 rng(11);
    for (auto& b : mainOnly) b = static_cast<std::uint8_t>(rng());
    WriteImage("main.bin", mainOnly);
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

// Names in a job file start at its folder, names on the command line at the
// current one.
TEST_F(NandjobTest, RelativeNamesStartAtTheJobFilesFolder)
{
    fs::create_directories(dir / "job" / "img");
    fs::create_directories(dir / "elsewhere");
    const std::vector<std::uint8_t> image = MakeImage(2, 5);
    WriteImage("job/img/image.bin", image);
    Write("job/job.toml", "image = \"img/image.bin\"\nsockets = [3]\nfpga = \"accelerated\"\nfpga_revision = 5\n"
                          "operations = [\"erase\", \"program\", \"verify\", \"read\"]\n"
                          "dump_dir = \"out\"\nread_back = \"read.bin\"\n"
                          "[settings]\n\"Bad block handling type\" = 1\n");
    RunResult r = RunNandjob("-q ../job/job.toml", (dir / "elsewhere").string());
    ASSERT_EQ(r.status, 0) << r.out;
    ExpectSkipLayout(Read(dir / "job" / "out" / "socket3.bin"), image, {}, "socket 3");
    EXPECT_TRUE(Read(dir / "job" / "read.bin") == image);

    r = RunNandjob("-q ../job/job.toml --read-back here.bin", (dir / "elsewhere").string());
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Read(dir / "elsewhere" / "here.bin") == image);
}

TEST_F(NandjobTest, SettingsTheModuleRejectsShowItsError)
{
    RunResult r = RunNandjob("-q --set \"Verify Level=33\"");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_TRUE(Has(r.out, "job error 553: Unexpected setting for Verify Level")) << r.out;
    EXPECT_TRUE(Has(r.out, "\n1       fail    job error")) << r.out;
    r = RunNandjob("-q --set \"Bad block handling type=0x7777\"");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_TRUE(Has(r.out, "job error")) << r.out;
    r = RunNandjob("-q --fpga accelerated --fpga-revision 2");
    EXPECT_EQ(r.status, 3) << r.out;
    EXPECT_TRUE(Has(r.out, "job error 32: obsolete FPGA revision 0x2")) << r.out;
}

// A display text the module never asks for is named, so a misspelt setting
// does not pass unseen; text settings are taken as text.
TEST_F(NandjobTest, SettingsTheModuleNeverAsksForAreNamed)
{
    const std::string toml = "demo_blocks = 1\nsockets = [1]\nfpga = \"accelerated\"\nfpga_revision = 5\n"
                             "operations = [\"erase\"]\n[settings]\n\"Bad block handling type\" = 1\n"
                             "\"Bad block handling typ\" = 2\n\"Some text\" = \"abc\"\n";
    RunResult r = RunNandjob("-q " + Write("job.toml", toml) + " --set-text \"Other text=x=y\"");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* name : {"\"Bad block handling typ\"", "\"Some text\"", "\"Other text\""})
        EXPECT_TRUE(Has(r.out, std::string("never asked for the setting ") + name)) << name << "\n" << r.out;
    EXPECT_FALSE(Has(r.out, "setting \"Bad block handling type\"")) << r.out;
}

// The bench mode runs its jobs on all three paths and reports each (its
// figures are not judged here).
TEST_F(NandjobTest, BenchModeReportsEveryPath)
{
    fs::create_directories(dir / "tmp");
    RunResult r = RunNandjob("--bench", dir.string(), "TMPDIR='" + (dir / "tmp").string() + "' ");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "64 blocks x 64 pages x 4320 bytes = 17.7 MB")) << r.out;
    EXPECT_TRUE(Has(r.out, "program 1.671 s, verify 0.545 s per socket")) << r.out;
    for (const char* row : {"\ncpu           program ", "\ncpu           verify ", "\nstate machine program ",
                            "\nstate machine verify ", "\nquickstride   program ", "\nquickstride   verify "})
        EXPECT_TRUE(Has(r.out, row)) << row << "\n" << r.out;
    EXPECT_FALSE(Has(r.out, "FAILED")) << r.out;
    // Its image file is gone again.
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    // (It goes where TMPDIR says.)
    r = RunNandjob("--bench", dir.string(), "TMPDIR='" + (dir / "none").string() + "' ");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(Has(r.out, "bench: cannot write the image to " + (dir / "none").string() + "/nandjob-bench-")) << r.out;
}

// Ctrl-C during a long operation is the host's abort: the operation stops
// with result 1, the job powers down and nandjob says so in its exit status.
TEST_F(NandjobTest, CtrlCBecomesTheHostsAbort)
{
    // The CPU path's blank check of the whole device runs for a long while.
    const std::string job = Write("job.toml", "fpga = \"standard\"\ndemo_blocks = 1\n"
                                              "operations = [\"blankcheck\", \"program\", \"verify\"]\n"
                                              "[settings]\n\"Bad block handling type\" = 1\n");
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        execl(NANDJOB_EXE, NANDJOB_EXE, job.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string got;
    // The power-up's identification loop is in the log: the job is running.
    const bool started = ReadUntil(fds[0], got, "StdNand::IDCheckLoop");
    if (started) kill(pid, SIGINT);
    const bool ended = ReadUntil(fds[0], got, "");
    if (!ended) kill(pid, SIGKILL);
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(started && ended) << got;
    EXPECT_EQ(ExitStatus(st), 4) << got;
    EXPECT_TRUE(Has(got, "\nblankcheck        1")) << got;
    EXPECT_TRUE(Has(got, "stopped\n")) << got;
    EXPECT_TRUE(Has(got, "\npower down ")) << got;
    EXPECT_FALSE(Has(got, "\nprogram ")) << got;
    for (const char* line : {"\n1       stopped", "\n4       stopped"}) EXPECT_TRUE(Has(got, line)) << line << "\n" << got;
    EXPECT_TRUE(Has(got, "job stopped by the user")) << got;
}

// On a terminal stderr shows the block the running operation is on; through
// a pipe it does not (DemoJobPassesOnEverySocket).
TEST_F(NandjobTest, ProgressLineOnATerminal)
{
    const std::string job = Write("job.toml", "fpga = \"accelerated\"\nfpga_revision = 5\ndemo_blocks = 3\nsockets = [2]\n"
                                              "operations = [\"erase\", \"program\"]\n"
                                              "[settings]\n\"Bad block handling type\" = 1\n");
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(NANDJOB_EXE, NANDJOB_EXE, "-q", job.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string got;
    ReadUntil(master, got, "");   // a pty answers EIO once the program has ended
    close(master);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_EQ(ExitStatus(st), 0) << got;
    EXPECT_TRUE(Has(got, "\r  erase: block 1 of 2048")) << got;
    EXPECT_TRUE(Has(got, "\r  program: block 1 of 3")) << got;
    EXPECT_FALSE(Has(got, "initialize: block")) << got;
    EXPECT_TRUE(Has(got, "\n2       pass")) << got;
}

// Table pages of the table-page skip schemes, worked out from their layout:
// signature, 0x00, 0xFF 0xFF, the count (listed bad blocks + 1; one byte
// for Mode4, two low byte first for Mode5), zero bytes up to the list, the
// list of bad blocks as 16-bit values low byte first, 0xFF to the page's end.
std::vector<std::uint8_t> TablePage(unsigned long scheme, const std::set<std::size_t>& bad)
{
    std::vector<std::uint8_t> page(kPage, 0xFF);
    const std::string sig = scheme == 0x35 ? "NAND128MMODE4" : "NAND002GMODE5";
    std::copy(sig.begin(), sig.end(), page.begin());
    page[13] = 0x00;
    const std::size_t count = bad.size() + 1;
    page[16] = static_cast<std::uint8_t>(count & 0xFF);
    page[17] = scheme == 0x35 ? 0x00 : static_cast<std::uint8_t>(count >> 8);
    page[18] = 0x00;
    std::size_t at = 19;
    if (scheme == 0x48) page[at++] = 0x00;
    for (auto b : bad) {
        page[at++] = static_cast<std::uint8_t>(b & 0xFF);
        page[at++] = static_cast<std::uint8_t>(b >> 8);
    }
    return page;
}

std::string SocketTables(const std::vector<std::set<std::size_t>>& bad)
{
    std::string toml;
    for (int s = 1; s <= 4; ++s)
        toml += "[[socket]]\nsocket = " + std::to_string(s) + "\nbad_blocks = " +
                BlockList(bad[static_cast<std::size_t>(s - 1)]) + "\n";
    return toml;
}

// The table block comes after the image's blocks: the host offers the blocks
// past the image, so the scheme's table block is programmed and verified on
// every socket, on every path, while the image goes around block 0.
TEST_F(NandjobTest, TableSchemesProgramAndVerifyTheirTableBlockOnEverySocket)
{
    const std::vector<std::uint8_t> image = MakeImage(3, 31);
    WriteImage("image.bin", image);
    const std::vector<std::set<std::size_t>> bad = {{5, 300}, {2}, {}, {1, 3}};
    struct Job {
        unsigned long scheme;
        const char* fpga;
    } jobs[] = {{0x35, "standard"}, {0x35, "quickstride"}, {0x48, "accelerated"}, {0x48, "quickstride"}};
    for (auto& j : jobs) {
        const std::string what = std::string(j.scheme == 0x35 ? "mode4 " : "mode5 ") + j.fpga;
        fs::remove_all(dir / "out");
        const std::string toml = "image = \"image.bin\"\nfpga = \"" + std::string(j.fpga) + "\"\nfpga_revision = 5\n"
                                 "operations = [\"erase\", \"program\", \"verify\"]\ndump_dir = \"out\"\n"
                                 "[settings]\n\"Bad block handling type\" = " + std::to_string(j.scheme) + "\n" +
                                 SocketTables(bad);
        RunResult r = RunNandjob("-q " + Write("job.toml", toml));
        ASSERT_EQ(r.status, 0) << what << "\n" << r.out;
        for (int s = 1; s <= 4; ++s) {
            const auto& b = bad[static_cast<std::size_t>(s - 1)];
            const std::vector<std::uint8_t> dump = Read(dir / "out" / ("socket" + std::to_string(s) + ".bin"));
            const std::string where = what + " socket " + std::to_string(s);
            // Block 0 holds the table page in every page.
            const std::vector<std::uint8_t> table = TablePage(j.scheme, b);
            ASSERT_GE(dump.size(), kBlock) << where;
            for (std::size_t p = 0; p < kPages; ++p)
                EXPECT_TRUE(std::equal(table.begin(), table.end(), dump.begin() + static_cast<std::ptrdiff_t>(p * kPage)))
                    << where << ": table page " << p;
            // Image block k on the skip rule's block k + 1.
            std::vector<std::size_t> phys = SkipLayout(4, b);
            phys.erase(phys.begin());
            std::set<std::size_t> other = b;
            other.insert(0);
            ExpectLayout(dump, image, phys, other, kBlock, where);
        }
    }
}

// The verify reads the table block back: a bit that reads wrong in one
// socket's table page fails that socket at the table block's address (the
// logical block after the image's three). The table's pages differ per
// socket and are compared word by word, and such a compare reports the
// page's address plus the index of the word (byte 16).
TEST_F(NandjobTest, AWrongTableBitFailsItsSocketInTheVerify)
{
    WriteImage("image.bin", MakeImage(3, 32));
    const std::string toml = "image = \"image.bin\"\nfpga = \"accelerated\"\nfpga_revision = 5\nsockets = [1, 2]\n"
                             "operations = [\"erase\", \"program\", \"verify\"]\n"
                             "[settings]\n\"Bad block handling type\" = 0x35\n"
                             "[[socket]]\nsocket = 2\nbit_flips = [{ block = 0, page = 3, byte = 16, bit = 4, stored = false }]\n";
    RunResult r = RunNandjob("-q " + Write("job.toml", toml));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Has(r.out, "\n1       pass")) << r.out;
    EXPECT_TRUE(Has(r.out, "\n2       fail    verify           block 3 page 19 (0x3013")) << r.out;
}

// Schemes that need another page than this part's run on test parts of
// their shape: whole jobs on 2048 + 64 and 512 + 16 devices (and a 16-bit
// 2048 + 64 one), on the CPU and state-machine paths, give byte-exact
// devices and read-back (a 16-bit word high byte first, as in the image).
TEST_F(NandjobTest, TestPartsOfOtherShapesRunWholeJobs)
{
    struct Shape {
        const char* name;
        std::size_t main, spare, pages;
        unsigned bus;
    } shapes[] = {{"2k", 2048, 64, 64, 8}, {"512", 512, 16, 32, 8}, {"2k", 2048, 64, 64, 16}};
    const std::vector<std::set<std::size_t>> bad = {{1}, {4, 5}, {}, {2, 3, 7}};
    for (auto& sh : shapes) {
        const std::size_t page = sh.main + sh.spare, block = page * sh.pages;
        std::mt19937 rng(41);
        std::vector<std::uint8_t> image(5 * block, 0xFF);
        for (std::size_t p = 0; p < 5 * sh.pages; ++p)
            for (std::size_t i = 0; i < sh.main; ++i) image[p * page + i] = static_cast<std::uint8_t>(rng());
        WriteImage("image.bin", image);
        for (const char* fpga : {"standard", "accelerated"}) {
            const std::string what = std::string(sh.name) + " x" + std::to_string(sh.bus) + " " + fpga;
            fs::remove_all(dir / "out");
            const std::string toml = "image = \"image.bin\"\nfpga = \"" + std::string(fpga) + "\"\nfpga_revision = 5\n"
                                     "operations = [\"erase\", \"blankcheck\", \"program\", \"verify\", \"read\"]\n"
                                     "dump_dir = \"out\"\nread_back = \"read.bin\"\n"
                                     "[device]\nshape = \"" + sh.name + "\"\nblocks = 64\nmax_bad_blocks = 4\n"
                                     "bus_width = " + std::to_string(sh.bus) + "\n"
                                     "[settings]\n\"Bad block handling type\" = 1\n" + SocketTables(bad);
            RunResult r = RunNandjob("-q " + Write("job.toml", toml));
            ASSERT_EQ(r.status, 0) << what << "\n" << r.out;
            for (int s = 1; s <= 4; ++s)
                ExpectSkipLayout(Read(dir / "out" / ("socket" + std::to_string(s) + ".bin")), image,
                                 bad[static_cast<std::size_t>(s - 1)], what + " socket " + std::to_string(s), block);
            EXPECT_TRUE(Read(dir / "read.bin") == image) << what;
        }
    }
    // A socket whose device answers another ID fails its identification.
    const std::string toml = "demo_blocks = 2\nfpga = \"accelerated\"\nfpga_revision = 5\nsockets = [1, 2]\n"
                             "operations = [\"erase\"]\n[device]\nshape = \"2k\"\nblocks = 16\n"
                             "[settings]\n\"Bad block handling type\" = 1\n[[socket]]\nsocket = 2\ndevice_id = 0xDC\n";
    RunResult r = RunNandjob("-q " + Write("job.toml", toml));
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Has(r.out, "\n1       pass")) << r.out;
    EXPECT_TRUE(Has(r.out, "\n2       fail    identification   ID 0xf1 expected")) << r.out;
}

// A file the job cannot write is found before any device is touched.
TEST_F(NandjobTest, OutputsThatCannotBeWrittenStopTheJobBeforeItStarts)
{
    fs::create_directories(dir / "out" / "socket2.bin");
    struct Case {
        const char* what;
        std::string toml;
        std::string expect;
    } cases[] = {
        {"dump is a folder", "demo_blocks = 1\ndump_dir = \"out\"\n", "out/socket2.bin: is a folder, not a file"},
        {"read-back folder missing", "demo_blocks = 1\noperations = [\"read\"]\nread_back = \"none/read.bin\"\n",
         "read_back " + (dir / "none" / "read.bin").string() + ": cannot be written"},
    };
    for (auto& c : cases) {
        RunResult r = RunNandjob(Write("job.toml", c.toml));
        EXPECT_EQ(r.status, 2) << c.what << "\n" << r.out;
        EXPECT_TRUE(Has(r.out, c.expect)) << c.what << "\n" << r.out;
        EXPECT_FALSE(Has(r.out, "Bad blocking scheme")) << c.what << ": the module ran\n" << r.out;
        EXPECT_FALSE(Has(r.out, "\noperation ")) << c.what << "\n" << r.out;
    }
}

// An image the host cannot hold in memory is refused with a clear message.
TEST_F(NandjobTest, AnImageTooLargeForTheHostIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit leaves";
#else
    // The whole device's image (a sparse file) under a 400 MB address-space limit.
    std::ofstream(dir / "big.bin").close();
    fs::resize_file(dir / "big.bin", 2048 * kBlock);
    RunResult r = RunNandjob("--image " + (dir / "big.bin").string(), "", "ulimit -v 400000; ");
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_TRUE(Has(r.out, "big.bin: " + std::to_string(2048 * kBlock) + " bytes are more than the host can hold"))
        << r.out;
    EXPECT_FALSE(Has(r.out, "\noperation ")) << r.out;
#endif
}

}  // namespace
