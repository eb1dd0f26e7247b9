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

volatile std::sig_atomic_t g_abort = 0;
void OnInterrupt(int) { g_abort = 1; }

const char* kFieldHelp = R"(Job file (TOML), every field optional:
  image = "file.bin"          image: pages of main + spare bytes (4320 each)
  image_main_only = true      the image holds main areas only (4096 bytes a page);
                              spare bytes are programmed as 0xFF
  demo_blocks = 64            blocks of the generated image when no image is given
  sockets = [1, 2, 3, 4]      sockets in use (1 to 4, as on the programmer)
  fpga = "quickstride"        standard | x16 | accelerated | quickstride
  fpga_revision = 3           revision of an accelerated or Quickstride FPGA
  operations = ["erase", "blankcheck", "program", "verify", "read"]
  dump_dir = "out"            write each socket's device contents to out/socketN.bin
  read_back = "read.bin"      write the image read back by "read"
  [settings]                  job settings by their exact display texts:
  "Bad block handling type" = 0x1
  [[socket]]                  a socket's device:
  socket = 2
  bad_blocks = [3, 100]       factory-marked bad blocks
  erase_fail = [7]            blocks whose erase fails
  program_fail = [{ block = 12, page = 5 }]
  bit_flips = [{ block = 0, page = 1, byte = 10, bit = 3, stored = true }]
                              stored = false: only the next read shows the flip
  device_id = 0xDA            the device answers this device ID
  absent = true               no device in the socket
  stuck_busy = true           the device never becomes ready
)";

}  // namespace

int main(int argc, char** argv)
{
    CLI::App app{"Programs NAND devices on the simulated gang programmer through the algorithm module.\n"
                 "Without a job file it runs a demo job: a generated image on four sockets with a few\n"
                 "factory bad blocks, the Skip scheme, erase, blank check, program and verify."};
    app.footer(kFieldHelp);
    std::string jobFile, image, fpga, dumpDir, readBack;
    std::vector<std::string> settings, ops;
    std::vector<int> sockets;
    bool mainOnly = false, quiet = false, bench = false, full = false;
    int revision = -1;
    app.add_option("job", jobFile, "job file (TOML)")->check(CLI::ExistingFile);
    app.add_option("--image", image, "image file (pages of main + spare bytes)");
    app.add_flag("--main-only", mainOnly, "the image holds main areas only; spare bytes are 0xFF");
    app.add_option("--set", settings, "a setting, \"Name=value\" (repeatable)");
    app.add_option("--sockets", sockets, "sockets in use, e.g. --sockets 1 2")->check(CLI::Range(1, 4));
    app.add_option("--ops", ops, "operations in order: erase blankcheck program verify read");
    app.add_option("--fpga", fpga, "FPGA kind: standard, x16, accelerated, quickstride");
    app.add_option("--fpga-revision", revision, "FPGA revision")->check(CLI::Range(0, 15));
    app.add_option("--dump-dir", dumpDir, "write each socket's device contents to DIR/socketN.bin");
    app.add_option("--read-back", readBack, "write the image read back to FILE");
    app.add_flag("-q,--quiet", quiet, "do not print the job log");
    app.add_flag("--bench", bench, "benchmark: program and verify on four sockets on each path (64 blocks)");
    app.add_flag("--full", full, "with --bench: the full device (2048 blocks)");
    CLI11_PARSE(app, argc, argv);
    if (bench) {
        try {
            return nandjob::RunBench(full ? 2048 : 64);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "nandjob: %s\n", e.what());
            return 2;
        }
    }

    nandjob::JobSpec job;
    try {
        job = jobFile.empty() ? nandjob::DemoJob() : nandjob::LoadJobFile(jobFile);
        if (!image.empty()) job.image = image;
        if (mainOnly) job.imageMainOnly = true;
        for (auto& s : settings) {
            const auto eq = s.rfind('=');
            if (eq == std::string::npos || eq == 0) throw nandjob::JobError("--set " + s + ": expected \"Name=value\"");
            const std::string name = s.substr(0, eq), text = s.substr(eq + 1);
            std::size_t used = 0;
            unsigned long v = 0;
            try {
                v = std::stoul(text, &used, 0);
            } catch (const std::exception&) {
                used = 0;
            }
            if (used != text.size() || text.empty()) throw nandjob::JobError("--set " + s + ": \"" + text + "\" is not a number");
            bool replaced = false;
            for (auto& [n, val] : job.settings)
                if (n == name) val = v, replaced = true;
            if (!replaced) job.settings.emplace_back(name, v);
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
            for (auto& o : ops) {
                bool ok = false;
                for (const char* const* k = nandjob::kOperations; *k; ++k) ok = ok || o == *k;
                if (!ok) throw nandjob::JobError("--ops: \"" + o + "\" is not an operation");
            }
            job.operations = ops;
        }
        if (!fpga.empty()) {
            bool ok = false;
            for (const char* const* k = nandjob::kFpgaKinds; *k; ++k) ok = ok || fpga == *k;
            if (!ok) throw nandjob::JobError("--fpga: \"" + fpga + "\" is not an FPGA kind");
            job.fpga = fpga;
        }
        if (revision >= 0) job.fpgaRevision = revision;
        if (!dumpDir.empty()) job.dumpDir = dumpDir;
        if (!readBack.empty()) job.readBack = readBack;
        if (!job.dumpDir.empty()) std::filesystem::create_directories(job.dumpDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nandjob: %s\n", e.what());
        return 2;
    }

    std::signal(SIGINT, OnInterrupt);
    nandjob::RunOptions opts;
    opts.echoLog = !quiet;
    opts.progress = isatty(2) != 0;
    opts.abortFlag = &g_abort;
    nandjob::JobOutcome out;
    try {
        out = nandjob::RunJob(job, opts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nandjob: %s\n", e.what());
        return 2;
    }

    std::printf("\n%-12s %6s %14s  %s\n", "operation", "result", "device time", "");
    for (auto& r : out.ops)
        std::printf("%-12s %6d %12.3f s  %s\n", r.op.c_str(), r.code, r.deviceSeconds, nandjob::ResultText(r.code));
    std::printf("\n%-7s %-6s %-16s %s\n", "socket", "result", "operation", "address");
    bool all = !out.moduleError;
    for (auto& s : out.sockets) {
        all = all && s.passed;
        if (s.passed)
            std::printf("%-7d %-6s\n", s.socket, "pass");
        else if (s.failOp < 0)
            std::printf("%-7d %-6s %-16s\n", s.socket, "fail", "job error");
        else
            std::printf("%-7d %-6s %-16s block %llu page %llu (0x%llx, value 0x%llx)\n", s.socket, "fail",
                        nandjob::OpName(s.failOp), static_cast<unsigned long long>(s.address >> 12),
                        static_cast<unsigned long long>(s.address & 0xFFF), static_cast<unsigned long long>(s.address),
                        static_cast<unsigned long long>(s.value));
    }
    if (out.moduleError) {
        std::printf("\njob error %d: %s\n", out.errorCode, out.errorText.c_str());
        return 3;
    }
    if (g_abort) {
        std::printf("\njob stopped by the user\n");
        return 4;
    }
    return all ? 0 : 1;
}
