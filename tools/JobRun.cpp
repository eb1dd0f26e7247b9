#include "JobRun.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include "FlashAlg64.h"
#include "LM_Phapi.h"
#include "ModuleRunner.h"
#include "SimBoard.h"
#include "SimHost.h"
#include "TOS_TC58NVG2S0FTA00_TSOP-48_K412.h"

namespace nandjob {

namespace {

constexpr int kLanes = 4;
int LaneOf(int socket) { return 4 - socket; }

struct Geometry {
    std::uint32_t blocks, pagesPerBlock, mainBytes, spareBytes;
    std::uint32_t PageBytes() const { return mainBytes + spareBytes; }
    std::uint64_t BlockBytes() const { return std::uint64_t{PageBytes()} * pagesPerBlock; }
};

Geometry PartGeometry()
{
    const auto& p = TC58NVG2S0FTA00_NandParams;
    return {p.dwBlocks, p.dwPagesPerBlk, p.dwMainWords, p.dwSpareWords};
}

std::vector<std::uint8_t> LoadImage(const JobSpec& job, const Geometry& g)
{
    std::vector<std::uint8_t> img;
    if (job.image.empty()) {
        // Generated demo image: random main areas, erased spare areas (no
        // bad-block marks in the data).
        std::mt19937 rng(4242);
        img.assign(job.demoBlocks * g.BlockBytes(), 0xFF);
        for (std::uint64_t page = 0; page < std::uint64_t{job.demoBlocks} * g.pagesPerBlock; ++page)
            for (std::uint32_t i = 0; i < g.mainBytes; ++i)
                img[page * g.PageBytes() + i] = static_cast<std::uint8_t>(rng());
        return img;
    }
    std::ifstream in(job.image, std::ios::binary);
    if (!in) throw JobError("image " + job.image + ": cannot be read");
    std::vector<std::uint8_t> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::uint32_t unit = job.imageMainOnly ? g.mainBytes : g.PageBytes();
    if (raw.empty()) throw JobError("image " + job.image + ": is empty");
    if (raw.size() % unit)
        throw JobError("image " + job.image + ": " + std::to_string(raw.size()) + " bytes is not a whole number of " +
                       std::to_string(unit) + "-byte pages" + (job.imageMainOnly ? " (main areas only)" : " (main + spare)"));
    const std::uint64_t pages = raw.size() / unit;
    const std::uint64_t blocks = (pages + g.pagesPerBlock - 1) / g.pagesPerBlock;
    if (blocks > g.blocks)
        throw JobError("image " + job.image + ": " + std::to_string(blocks) + " blocks do not fit the device's " +
                       std::to_string(g.blocks));
    img.assign(blocks * g.BlockBytes(), 0xFF);
    for (std::uint64_t p = 0; p < pages; ++p)
        std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(p * unit), unit,
                    img.begin() + static_cast<std::ptrdiff_t>(p * g.PageBytes()));
    return img;
}

void SetFpga(sim::SimBoard& board, const JobSpec& job)
{
    const auto rev = static_cast<std::uint8_t>(job.fpgaRevision);
    if (job.fpga == "standard")
        board.Fpga().SetVersion(0x0008, 0);
    else if (job.fpga == "x16")
        board.Fpga().SetVersion(0xF019, 0);
    else if (job.fpga == "accelerated")
        board.Fpga().SetVersion(0xF110, rev);
    else
        board.Fpga().SetVersion(0xF112, rev);
}

void SetUpDevice(sim::NandDevice& dev, const SocketSpec& s)
{
    for (auto b : s.badBlocks) dev.MarkFactoryBad(b);
    for (auto b : s.eraseFail) dev.FailEraseOn(b);
    for (auto& p : s.programFail) dev.FailProgramOn(p.block, p.page);
    const std::uint32_t ppb = dev.Geometry().pagesPerBlock;
    for (auto& f : s.bitFlips) {
        const std::uint32_t row = f.block * ppb + f.page;
        const auto mask = static_cast<std::uint16_t>(1u << f.bit);
        if (f.stored)
            dev.FlipStored(row, f.byte, mask);
        else
            dev.FlipOnRead(row, f.byte, mask, 1);
    }
    if (s.deviceId) dev.id[1] = static_cast<std::uint8_t>(*s.deviceId);
    if (s.stuckBusy) dev.SetStuckBusy(true);
}

void DumpDevice(sim::NandDevice& dev, const std::string& path)
{
    const auto& g = dev.Geometry();
    const std::uint32_t rows = g.Rows();
    std::uint32_t last = 0;
    for (std::uint32_t r = 0; r < rows; ++r)
        if (!dev.PageErased(r)) last = r + 1;
    // Whole blocks up to the last one holding data.
    const std::uint32_t end = (last + g.pagesPerBlock - 1) / g.pagesPerBlock * g.pagesPerBlock;
    std::ofstream out(path, std::ios::binary);
    if (!out) throw JobError("dump " + path + ": cannot be written");
    std::vector<char> page;
    for (std::uint32_t r = 0; r < end; ++r) {
        page.clear();
        for (std::uint16_t w : dev.Page(r)) {
            page.push_back(static_cast<char>(w & 0xFF));
            if (g.busWidth == 16) page.push_back(static_cast<char>(w >> 8));
        }
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
    }
}

}  // namespace

const char* ResultText(int code)
{
    switch (code) {
    case 0: return "success";
    case 1: return "stopped";
    case 2: return "command or address cycle failed";
    case 3: return "blank-check failure";
    case 6: return "program failure";
    case 10: return "erase failure";
    case 11: return "verify failure";
    case 12: return "read failure";
    default: return "failure";
    }
}

const char* OpName(int op)
{
    switch (op) {
    case 0: return "identification";
    case 1: return "blank check";
    case 2: return "erase";
    case 3: return "program";
    case 5: return "verify";
    case 6: return "read/bad blocks";
    case 7: return "bad-block mark style";
    default: return "other";
    }
}

JobOutcome RunJob(const JobSpec& job, const RunOptions& opts)
{
    const Geometry g = PartGeometry();
    ValidateJob(job, g.blocks, g.pagesPerBlock, g.PageBytes());
    std::vector<std::uint8_t> image = LoadImage(job, g);

    sim::SimBoard board;
    SetFpga(board, job);
    sim::SimHost host;
    host.AttachBoard(&board);
    host.EchoJobLog(opts.echoLog);
    host.SetAbortFlag(opts.abortFlag);
    for (auto& [name, value] : job.settings) host.SetSetting(name, value);

    unsigned lanes = 0;
    for (auto& s : job.sockets) {
        const int lane = LaneOf(s.socket);
        lanes |= 1u << lane;
        if (s.absent) {
            board.RemoveDevice(lane);
            continue;
        }
        SetUpDevice(board.Device(lane), s);
    }
    for (int lane = 0; lane < kLanes; ++lane)
        if (!(lanes & (1u << lane))) board.RemoveDevice(lane);
    host.SetSocketsInJob(lanes);

    const std::uint32_t imageBlocks = static_cast<std::uint32_t>(image.size() / g.BlockBytes());
    host.SetImage(std::move(image), g.PageBytes(), g.pagesPerBlock);
    bool hasProgram = false;
    for (auto& op : job.operations) hasProgram = hasProgram || op == "program";
    host.SetJobType(hasProgram ? 1 : 2);
    if (opts.progress) {
        host.SetBlockHook([&](int, unsigned long block) {
            std::fprintf(stderr, "\r  block %lu/%u   ", block, imageBlocks);
        });
    }

    JobOutcome out;
    sim::ModuleRunner module;
    bool answered = false;
    HXAlgorithm* hx = module.Bind(&host, 5000, &answered);
    auto* alg = dynamic_cast<FlashAlg64*>(hx);
    if (!alg) {
        out.moduleError = true;
        out.errorText = answered ? "the module answered without an algorithm object"
                                 : "the module created no algorithm object";
        module.Destroy();
        return out;
    }

    std::vector<std::uint8_t> readBack;
    auto runOp = [&](const std::string& name, const std::function<int()>& fn) {
        if (opts.progress) std::fprintf(stderr, "nandjob: %s\n", name.c_str());
        const std::uint64_t t0 = board.Bus().NowNs();
        timespec c0{}, c1{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
        OpResult r;
        r.op = name;
        r.code = fn();
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
        r.deviceSeconds = static_cast<double>(board.Bus().NowNs() - t0) / 1e9;
        r.cpuSeconds = static_cast<double>(c1.tv_sec - c0.tv_sec) + static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e9;
        if (opts.progress) std::fprintf(stderr, "\r%40s\r", "");
        out.ops.push_back(r);
        return r.code;
    };

    try {
        runOp("initialize", [&] { alg->Initialize(); return 0; });
        runOp("power up", [&] { return alg->PowerUp(); });
        for (auto& op : job.operations) {
            if (host.LanesInJob() == 0) break;
            if (op == "erase") {
                host.SetCurrentOp(2);
                runOp(op, [&] { return alg->Erase(); });
            } else if (op == "blankcheck") {
                host.SetCurrentOp(1);
                runOp(op, [&] { return alg->BlankCheck(); });
            } else if (op == "program") {
                host.SetCurrentOp(HOST_OP_PROGRAM);
                // The host opens its image stream for the streamed steps only: the
                // board then loads it into the page RAM the other steps use as buffers.
                if (job.fpga == "quickstride") board.Engines().Ms().AttachHost(&host);
                ImagePageInfo w = host.MakeWindow(0, imageBlocks, job.fpga == "quickstride" ? IMG_KIND_STREAM : IMG_KIND_ENGINE);
                runOp(op, [&] { return alg->Program(w); });
            } else if (op == "verify") {
                host.SetCurrentOp(hasProgram ? HOST_OP_PROGRAM_JOB : HOST_OP_VERIFY_JOB);
                if (job.fpga == "quickstride") board.Engines().Ms().AttachHost(&host);
                ImagePageInfo w = host.MakeWindow(0, imageBlocks, job.fpga == "quickstride" ? IMG_KIND_STREAM : IMG_KIND_ENGINE);
                runOp(op, [&] { return alg->Verify(w); });
            } else if (op == "read") {
                host.SetCurrentOp(6);
                ImagePageInfo w = host.MakeWindow(0, imageBlocks);
                std::fill(host.WindowBytes().begin(), host.WindowBytes().end(), 0xFF);
                runOp(op, [&] { return alg->Read(w); });
                readBack = host.WindowBytes();
            }
            if (opts.abortFlag && *opts.abortFlag) break;
        }
        runOp("power down", [&] { return alg->PowerDown(); });
    } catch (const sim::HostError& e) {
        out.moduleError = true;
        out.errorCode = e.code;
        out.errorText = e.text + " (" + e.file + " line " + std::to_string(e.line) + ")";
    }

    for (auto& s : job.sockets) {
        SocketResult r;
        r.socket = s.socket;
        const unsigned bit = 1u << LaneOf(s.socket);
        for (auto& f : host.FailReports()) {
            if (f.mask & bit) {
                r.passed = false;
                r.failOp = f.op;
                r.address = f.address;
                r.value = f.value;
                break;
            }
        }
        if (out.moduleError) r.passed = false;
        out.sockets.push_back(r);
    }

    if (!job.dumpDir.empty()) {
        for (auto& s : job.sockets) {
            const int lane = LaneOf(s.socket);
            if (board.HasDevice(lane)) DumpDevice(board.Device(lane), job.dumpDir + "/socket" + std::to_string(s.socket) + ".bin");
        }
    }
    if (!job.readBack.empty() && !readBack.empty()) {
        std::ofstream f(job.readBack, std::ios::binary);
        if (!f) throw JobError("read_back " + job.readBack + ": cannot be written");
        f.write(reinterpret_cast<const char*>(readBack.data()), static_cast<std::streamsize>(readBack.size()));
    }
    out.jobLog = host.JobLog();
    module.Destroy();
    return out;
}

}  // namespace nandjob
