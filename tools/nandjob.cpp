// nandjob: programs NAND devices on the simulated gang programmer, driving
// the algorithm module exactly as the programmer's host firmware does.
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Bench.h"
#include "JobRun.h"
#include "JobSpec.h"

namespace {

// Exit status.
constexpr int kAllPassed = 0, kSocketFailed = 1, kBadInput = 2, kJobError = 3, kStopped = 4, kBoardFault = 5;

volatile std::sig_atomic_t g_abort = 0;
void OnInterrupt(int) { g_abort = 1; }

const char* kFieldHelp = R"(Job file (TOML), every field optional; relative names start at the job file's folder:
  image = "file.bin"          image: pages of main + spare bytes (4320 each), as the host
                              delivers them; a last partial block is filled with 0xFF pages
  image_main_only = true      the image holds main areas only (4096 bytes a page);
                              spare bytes are programmed as 0xFF
  demo_blocks = 64            blocks of the generated image when no image is given
                              (1 to 2048; also the size of a "read" without image)
  window_blocks = 0           the host pages the image through windows of this many blocks
                              for program, verify and read (0: the whole image at once)
  sockets = [1, 2, 3, 4]      sockets in use (1 to 4, as on the programmer); without it the
                              sockets described by [[socket]], or all four
  fpga = "quickstride"        the board's FPGA: standard (CPU path) | x16 | accelerated
                              (state machine) | quickstride (streams program and verify)
  fpga_revision = 3           revision of an accelerated (3 to 15) or Quickstride (2 to 15) FPGA
  operations = ["erase", "blankcheck", "program", "verify", "read"]
                              in the order given, between power up and power down
                              (default: erase, blankcheck, program, verify)
  dump_dir = "out"            write each socket's device contents to out/socketN.bin
                              (main + spare bytes of every page, up to the last block holding data;
                              a 16-bit part's words high byte first, as in the image)
  read_back = "read.bin"      write the image "read" read back (from the highest socket in use)
  [device]                    a test part in every socket instead of the module's own, for
                              schemes that need another page (the engine is built for it):
  shape = "2k"                2k: 1024 blocks x 64 pages x (2048 + 64) bytes, ID 0xEC 0xF1;
                              512: 4096 blocks x 32 pages x (512 + 16) bytes, ID 0xEC 0x76
  blocks = 64                 any of the shape's values changed: blocks, pages (per block),
  max_bad_blocks = 4          main_bytes, spare_bytes, bus_width (8 or 16), max_bad_blocks
  id = [0xEC, 0xF1]           (default blocks / 50), id = [maker, device]; the image's pages
                              are then main + spare bytes of that part
  [settings]                  job settings by their exact display texts; a number, or a
  "Bad block handling type" = 0x1      text for the settings the module reads as text
  [[socket]]                  one socket's device (repeat the table for each):
  socket = 2                  which socket (1 to 4)
  bad_blocks = [3, 100]       factory-marked bad blocks
  erase_fail = [7]            blocks whose erase fails
  program_fail = [{ block = 12, page = 5 }]    pages whose program fails
  bit_flips = [{ block = 0, page = 1, byte = 10, bit = 3, stored = true }]
                              a flipped bit at a byte of a page (spare included), stored in the
                              cells (an erase of the block clears it); stored = false: only the
                              next read of the page shows it
  maker_id = 0x98             the device answers this maker ID (wrong ID)
  device_id = 0xDA            the device answers this device ID (wrong ID)
  absent = true               no device in the socket
  stuck_busy = true           the device never becomes ready

Windows: program and verify page the image through the windows, then offer the blocks past
the image in one more window without image bytes, so a scheme's own blocks there (a table
after the image) are programmed and verified; the engine ends each walk where the scheme's
blocks end. Read fills a buffer of its own, never the image.

Output: the job log, each operation's result code with its simulated device time and
host CPU time, then one line per socket: pass, stopped, or fail with the operation and
the failing address as the module reports it (the scheme's logical block and the page).
On a terminal, stderr shows the block being worked on.

Bench: for the CPU path, the state machine and Quickstride, the host CPU time and MB/s of
image data, the ratio to a memcpy of the image to four destinations, the peak memory, and
the simulated device time against the part's own limit (page program or read time from
the device model plus the page's transfer at the part's cycle, per socket).

Ctrl-C: the host's abort; the running operation stops with result 1 ("stopped") and the
job powers down. A second Ctrl-C ends nandjob at once.

Exit status: 0 every socket passed; 1 a socket failed; 2 a job file, image or option to
correct; 3 the module raised a job error (its code and text are shown); 4 stopped by
Ctrl-C; 5 the simulated board or a device refused what the module did.
)";

bool Known(const std::string& s, const char* const* list)
{
    for (; *list; ++list)
        if (s == *list) return true;
    return false;
}

// "Name=value" of --set (split at the last '=': a number holds none) and
// --set-text (at the first: a text may hold more).
std::pair<std::string, std::string> SplitSetting(const std::string& opt, const std::string& s, bool text)
{
    const auto eq = text ? s.find('=') : s.rfind('=');
    if (eq == std::string::npos || eq == 0) throw nandjob::JobError(opt + " " + s + ": expected \"Name=value\"");
    return {s.substr(0, eq), s.substr(eq + 1)};
}

void PrintOutcome(const nandjob::JobOutcome& out)
{
    std::printf("\n%-12s %6s %13s %10s\n", "operation", "result", "device time", "cpu time");
    for (auto& r : out.ops)
        std::printf("%-12s %6d %11.3f s %8.3f s  %s\n", r.op.c_str(), r.code, r.deviceSeconds, r.cpuSeconds,
                    nandjob::ResultText(r.code));
    std::printf("\n%-7s %-7s %-16s %s\n", "socket", "result", "operation", "address");
    for (auto& s : out.sockets) {
        if (s.passed) {
            std::printf("%-7d pass\n", s.socket);
        } else if (s.stopped) {
            std::printf("%-7d stopped\n", s.socket);
        } else if (s.failOp == 0) {
            // Identification: the address names the ID word, the value the expected one.
            std::printf("%-7d %-7s %-16s %s 0x%llx expected (during %s)\n", s.socket, "fail", nandjob::OpName(s.failOp),
                        s.address >= 0xED00 ? "extra ID word, " : "ID",
                        static_cast<unsigned long long>(s.value), s.during.c_str());
        } else if (s.failOp > 0) {
            std::printf("%-7d %-7s %-16s block %llu page %llu (0x%llx, value 0x%llx, during %s)\n", s.socket, "fail",
                        nandjob::OpName(s.failOp), static_cast<unsigned long long>(s.address >> 12),
                        static_cast<unsigned long long>(s.address & 0xFFF), static_cast<unsigned long long>(s.address),
                        static_cast<unsigned long long>(s.value), s.during.c_str());
        } else if (s.resultCode) {
            std::printf("%-7d %-7s %-16s result %d, %s (no address reported)\n", s.socket, "fail", s.during.c_str(),
                        s.resultCode, nandjob::ResultText(s.resultCode));
        } else {
            std::printf("%-7d %-7s %s\n", s.socket, "fail", out.moduleError ? "job error" : "board fault");
        }
    }
    for (auto& f : out.filesWritten) std::printf("wrote %s\n", f.c_str());
    for (auto& n : out.unreadSettings)
        std::fprintf(stderr, "nandjob: warning: the module never asked for the setting \"%s\" (check its display text)\n",
                     n.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    // The job log is followed as it comes, also through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    CLI::App app{"Programs NAND devices on the simulated gang programmer through the algorithm module.\n"
                 "Without a job file it runs a demo job: a generated image on four sockets with a few\n"
                 "factory bad blocks, the Skip scheme, erase, blank check, program and verify.\n"
                 "Options override the job file."};
    app.footer(kFieldHelp);
    std::string jobFile, image, fpga, dumpDir, readBack, device;
    std::vector<std::string> settings, textSettings, ops;
    std::vector<int> sockets;
    bool mainOnly = false, quiet = false, bench = false, full = false;
    int revision = -1, windowBlocks = -1;
    app.add_option("job", jobFile, "job file (TOML), fields below")->check(CLI::ExistingFile);
    app.add_option("--image", image, "image file (pages of main + spare bytes)");
    app.add_flag("--main-only", mainOnly, "the image holds main areas only; spare bytes are 0xFF");
    app.add_option("--set", settings, "a numeric setting by display text, \"Name=value\" (repeatable)");
    app.add_option("--set-text", textSettings, "a text setting, \"Name=text\" (repeatable)");
    app.add_option("--sockets", sockets, "sockets in use, e.g. --sockets 1 2 (their [[socket]] tables stay)")
        ->check(CLI::Range(1, 4));
    app.add_option("--ops", ops, "operations in order: erase blankcheck program verify read");
    app.add_option("--fpga", fpga, "FPGA kind: standard, x16, accelerated, quickstride");
    app.add_option("--fpga-revision", revision, "FPGA revision")->check(CLI::Range(0, 15));
    app.add_option("--window-blocks", windowBlocks, "blocks of one image window (0: the whole image)")
        ->check(CLI::Range(0, 2048));
    app.add_option("--device", device, "a test part in every socket: 2k or 512 (see [device])");
    app.add_option("--dump-dir", dumpDir, "write each socket's device contents to DIR/socketN.bin");
    app.add_option("--read-back", readBack, "write the image read back to FILE");
    app.add_flag("-q,--quiet", quiet, "do not print the job log");
    auto* benchOpt = app.add_flag("--bench", bench, "benchmark: program and verify on four sockets, each path (64 blocks)");
    app.add_flag("--full", full, "with --bench: the full device (2048 blocks of main + spare; minutes, about 6 GB)")
        ->needs(benchOpt);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int rc = app.exit(e);
        return rc == 0 ? 0 : kBadInput;
    }
    if (bench) {
        try {
            return nandjob::RunBench(full ? 2048 : 64);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "nandjob: %s\n", e.what());
            return kBadInput;
        }
    }

    nandjob::JobSpec job;
    try {
        job = jobFile.empty() ? nandjob::DemoJob() : nandjob::LoadJobFile(jobFile);
        if (!image.empty()) job.image = image;
        if (mainOnly) job.imageMainOnly = true;
        for (auto& s : settings) {
            auto [name, text] = SplitSetting("--set", s, false);
            std::size_t used = 0;
            unsigned long v = 0;
            try {
                v = std::stoul(text, &used, 0);
            } catch (const std::exception&) {
                used = 0;
            }
            if (text.empty() || used != text.size() || text[0] == '-' || v > 0xFFFFFFFFul)
                throw nandjob::JobError("--set " + s + ": \"" + text + "\" is not a number from 0 to 0xFFFFFFFF");
            nandjob::PutSetting(job, {name, v, std::nullopt});
        }
        for (auto& s : textSettings) {
            auto [name, text] = SplitSetting("--set-text", s, true);
            nandjob::PutSetting(job, {name, 0, text});
        }
        if (!sockets.empty()) {
            std::vector<nandjob::SocketSpec> keep;
            for (int s : sockets) {
                nandjob::SocketSpec sp;
                sp.socket = s;
                for (auto& have : job.sockets)
                    if (have.socket == s) sp = have;
                keep.push_back(sp);
            }
            job.sockets = keep;
        }
        if (!ops.empty()) {
            for (auto& o : ops)
                if (!Known(o, nandjob::kOperations)) throw nandjob::JobError("--ops: \"" + o + "\" is not an operation");
            job.operations = ops;
        }
        if (!fpga.empty()) {
            if (!Known(fpga, nandjob::kFpgaKinds)) throw nandjob::JobError("--fpga: \"" + fpga + "\" is not an FPGA kind");
            job.fpga = fpga;
        }
        if (revision >= 0) job.fpgaRevision = revision;
        if (!device.empty()) job.device = nandjob::DeviceShapeNamed(device, "--device");
        if (windowBlocks >= 0) job.windowBlocks = static_cast<std::uint32_t>(windowBlocks);
        if (!dumpDir.empty()) job.dumpDir = dumpDir;
        if (!readBack.empty()) job.readBack = readBack;
        if (!job.dumpDir.empty()) {
            std::error_code ec;
            std::filesystem::create_directories(job.dumpDir, ec);
            if (ec || !std::filesystem::is_directory(job.dumpDir))
                throw nandjob::JobError("dump_dir " + job.dumpDir + ": cannot be made (" + ec.message() + ")");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nandjob: %s\n", e.what());
        return kBadInput;
    }

    // The first Ctrl-C is the host's abort; a second one ends the program.
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sa.sa_flags = SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    nandjob::RunOptions opts;
    opts.echoLog = !quiet;
    opts.progress = isatty(STDERR_FILENO) != 0;
    opts.abortFlag = &g_abort;
    nandjob::JobOutcome out;
    try {
        out = nandjob::RunJob(job, opts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nandjob: %s\n", e.what());
        return kBadInput;
    }

    PrintOutcome(out);
    if (out.moduleError) {
        std::printf("\njob error %d: %s\n", out.errorCode, out.errorText.c_str());
        return kJobError;
    }
    if (out.boardFault) {
        std::printf("\nboard fault: %s\n", out.faultText.c_str());
        return kBoardFault;
    }
    if (out.stopped) {
        std::printf("\njob stopped by the user (the host's abort)\n");
        return kStopped;
    }
    for (auto& s : out.sockets)
        if (!s.passed) return kSocketFailed;
    return kAllPassed;
}
