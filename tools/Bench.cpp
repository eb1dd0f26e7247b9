#include "Bench.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "JobRun.h"
#include "NandDevice.h"

namespace nandjob {

namespace {

constexpr int kSockets = 4;
// The part's minimum write and read cycle time (tWC, tRC): the device model
// times the busy phases (NandTimings) but not single bus cycles, and no
// board can move a byte to or from the part faster than this.
constexpr double kPartCycleNs = 25.0;

double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds to copy the image's bytes to four destinations (already
// touched, so page faults are not counted).
double MemcpySeconds(const std::vector<std::uint8_t>& src)
{
    std::vector<std::vector<std::uint8_t>> dst(kSockets, std::vector<std::uint8_t>(src.size()));
    const double t0 = CpuNow();
    for (auto& d : dst) std::memcpy(d.data(), src.data(), src.size());
    const double t = CpuNow() - t0;
    volatile std::uint8_t sink = 0;
    for (auto& d : dst) sink = static_cast<std::uint8_t>(sink + d[d.size() / 2]);
    return t;
}

// The process's peak resident memory since the last ResetPeak (Linux keeps
// it as VmHWM); -1 when the system does not tell.
double PeakMiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

void ResetPeak()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

// The bench's image file, gone again when the bench ends.
struct TempFile {
    std::string path;
    ~TempFile()
    {
        if (!path.empty()) std::remove(path.c_str());
    }
};

}  // namespace

int RunBench(std::uint32_t blocks)
{
    const sim::NandGeometry g = sim::NandGeometry::Part4G();
    const sim::NandTimings t;
    const std::uint64_t pageBytes = g.mainBytes + g.spareBytes;
    const std::uint64_t pages = std::uint64_t{blocks} * g.pagesPerBlock;
    const std::uint64_t imageBytes = pages * pageBytes;

    // The image: random main and spare areas, with the factory-mark byte of
    // the first two pages of each block left erased so no block reads as
    // marked bad in the data.
    std::vector<std::uint8_t> image(imageBytes);
    std::mt19937 rng(99);
    for (auto& b : image) b = static_cast<std::uint8_t>(rng());
    for (std::uint64_t p = 0; p < pages; ++p)
        if (p % g.pagesPerBlock < 2) image[p * pageBytes + g.mainBytes] = 0xFF;
    // The memcpy reference is taken once, before the jobs; then the bench
    // lets its copy go, so the jobs' peak memory holds the host's copy only.
    const double copy = MemcpySeconds(image);
    TempFile file;
    const char* tmp = std::getenv("TMPDIR");
    file.path = std::string(tmp && *tmp ? tmp : "/tmp") + "/nandjob-bench-" + std::to_string(::getpid()) + ".bin";
    {
        std::ofstream f(file.path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        if (!f) throw JobError("bench: cannot write the image to " + file.path);
    }
    std::vector<std::uint8_t>().swap(image);

    // The part's own limit per socket (the sockets run in parallel): each
    // page is transferred and programmed, or read and transferred back.
    const double transfer = static_cast<double>(pageBytes) * kPartCycleNs;
    const double limitProgram = static_cast<double>(pages) * (static_cast<double>(t.programNs) + transfer) / 1e9;
    const double limitVerify = static_cast<double>(pages) * (static_cast<double>(t.readNs) + transfer) / 1e9;

    std::printf("bench: %u blocks x %u pages x %llu bytes = %.1f MB of image data, on %d sockets\n", blocks,
                g.pagesPerBlock, static_cast<unsigned long long>(pageBytes), static_cast<double>(imageBytes) / 1e6,
                kSockets);
    std::printf("bench: the part's limit from the device model's timings (tPROG %.0f us, tR %.0f us) and its\n"
                "       %.0f ns cycle: program %.3f s, verify %.3f s per socket, the sockets in parallel\n",
                static_cast<double>(t.programNs) / 1e3, static_cast<double>(t.readNs) / 1e3, kPartCycleNs,
                limitProgram, limitVerify);
    std::printf("\n%-13s %-8s %9s %9s %9s %10s %8s %9s %11s\n", "path", "op", "cpu s", "MB/s", "x memcpy", "device s",
                "x limit", "peak MiB", "bus/page");

    struct Path {
        const char* name;
        const char* fpga;
        int revision;
    } paths[] = {{"cpu", "standard", 0}, {"state machine", "accelerated", 5}, {"quickstride", "quickstride", 3}};
    int rc = 0;
    for (auto& p : paths) {
        JobSpec job;
        job.image = file.path;
        job.settings = {{"Bad block handling type", 0x1, std::nullopt}};
        for (int s = 1; s <= kSockets; ++s) {
            SocketSpec sp;
            sp.socket = s;
            job.sockets.push_back(sp);
        }
        job.fpga = p.fpga;
        job.fpgaRevision = p.revision;
        job.operations = {"program", "verify"};
        RunOptions opts;
        opts.echoLog = false;
        ResetPeak();
        JobOutcome out = RunJob(job, opts);
        const double peak = PeakMiB();
        for (auto& r : out.ops) {
            if (r.op != "program" && r.op != "verify") continue;
            const double mbps = r.cpuSeconds > 0 ? static_cast<double>(imageBytes) / 1e6 / r.cpuSeconds : 0;
            const double limit = r.op == "program" ? limitProgram : limitVerify;
            std::printf("%-13s %-8s %9.3f %9.1f %9.1f %10.3f %8.2f %9.0f %11.0f%s\n", p.name, r.op.c_str(), r.cpuSeconds,
                        mbps, copy > 0 ? r.cpuSeconds / copy : 0.0, r.deviceSeconds, r.deviceSeconds / limit, peak,
                        static_cast<double>(r.busAccesses) / static_cast<double>(pages), r.code ? "  FAILED" : "");
            if (r.code) rc = 1;
        }
        if (out.moduleError) {
            std::printf("%-13s job error %d: %s\n", p.name, out.errorCode, out.errorText.c_str());
            rc = 1;
        }
        if (out.boardFault) {
            std::printf("%-13s board fault: %s\n", p.name, out.faultText.c_str());
            rc = 1;
        }
        for (auto& s : out.sockets)
            if (!s.passed) rc = 1;
    }
    std::printf("\ncpu s, MB/s: host CPU time of the operation and image bytes per CPU second.\n"
                "x memcpy: that CPU time against a plain memcpy of the image to four destinations, same run\n"
                "(taken once, before the jobs).\n"
                "device s, x limit: simulated device time against the part's own limit.\n"
                "peak MiB: the process's peak resident memory during the path's job (the host holds the image\n"
                "once; the windows are views of it).\n"
                "bus/page: the module's accesses to the simulated board per page (data, registers, polls).\n");
    return rc;
}

}  // namespace nandjob
