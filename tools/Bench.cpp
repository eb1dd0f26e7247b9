#include "Bench.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "JobRun.h"
#include "NandDevice.h"

namespace nandjob {

namespace {

constexpr int kSockets = 4;
// Write and read cycle time of the part's data bus (typical for this class
// of part); the model's busy times come from NandTimings.
constexpr double kBusCycleNs = 25.0;

double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// CPU seconds to copy the image's bytes to four destinations.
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

long PeakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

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
    const std::string path = "/tmp/nandjob-bench-" + std::to_string(::getpid()) + ".bin";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
    } else {
        std::fprintf(stderr, "nandjob: cannot write %s\n", path.c_str());
        return 2;
    }

    // The part's own limit per socket (sockets run in parallel): each page
    // is transferred and programmed, then read and transferred back.
    const double limitProgram = static_cast<double>(pages) * (static_cast<double>(t.programNs) + static_cast<double>(pageBytes) * kBusCycleNs) / 1e9;
    const double limitVerify = static_cast<double>(pages) * (static_cast<double>(t.readNs) + static_cast<double>(pageBytes) * kBusCycleNs) / 1e9;

    std::printf("bench: %u blocks x %u pages x %llu bytes = %.1f MB of image data on %d sockets\n", blocks,
                g.pagesPerBlock, static_cast<unsigned long long>(pageBytes), static_cast<double>(imageBytes) / 1e6, kSockets);
    std::printf("bench: device limit from the model's timings (tPROG %.0f us, tR %.0f us, %.0f ns bus cycle):"
                " program %.3f s, verify %.3f s\n",
                static_cast<double>(t.programNs) / 1e3, static_cast<double>(t.readNs) / 1e3, kBusCycleNs, limitProgram, limitVerify);
    std::printf("\n%-13s %-8s %9s %9s %10s %10s %11s %9s\n", "path", "op", "cpu s", "MB/s", "x memcpy", "device s",
                "x limit", "peak MiB");

    struct Path {
        const char* name;
        const char* fpga;
        int revision;
    } paths[] = {{"cpu", "standard", 0}, {"state machine", "accelerated", 5}, {"quickstride", "quickstride", 3}};
    int rc = 0;
    for (auto& p : paths) {
        JobSpec job;
        job.image = path;
        job.settings = {{"Bad block handling type", 0x1}};
        for (int s = 1; s <= kSockets; ++s) job.sockets.push_back(SocketSpec{s, {}, {}, {}, {}, {}, false, false});
        job.fpga = p.fpga;
        job.fpgaRevision = p.revision;
        job.operations = {"program", "verify"};
        RunOptions opts;
        opts.echoLog = false;
        JobOutcome out = RunJob(job, opts);
        const double copy = MemcpySeconds(image);
        for (auto& r : out.ops) {
            if (r.op != "program" && r.op != "verify") continue;
            const double mbps = r.cpuSeconds > 0 ? static_cast<double>(imageBytes) / 1e6 / r.cpuSeconds : 0;
            const double limit = r.op == "program" ? limitProgram : limitVerify;
            std::printf("%-13s %-8s %9.3f %9.1f %10.1f %10.3f %11.2f %9.1f%s\n", p.name, r.op.c_str(), r.cpuSeconds, mbps,
                        copy > 0 ? r.cpuSeconds / copy : 0.0, r.deviceSeconds, r.deviceSeconds / limit,
                        static_cast<double>(PeakKiB()) / 1024.0, r.code ? "  FAILED" : "");
            if (r.code) rc = 1;
        }
        if (out.moduleError) {
            std::printf("%-13s job error %d: %s\n", p.name, out.errorCode, out.errorText.c_str());
            rc = 1;
        }
        for (auto& s : out.sockets)
            if (!s.passed) rc = 1;
    }
    std::remove(path.c_str());
    std::printf("\nx memcpy: CPU time against a plain memcpy of the image to four destinations in the same run.\n"
                "x limit: simulated device time against the part's own limit.\n");
    return rc;
}

}  // namespace nandjob
