#include "JobRun.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>

#include "FlashAlg64.h"
#include "JobFiles.h"
#include "LM_Phapi.h"
#include "ModuleRunner.h"
#include "SimBoard.h"
#include "SimHost.h"

namespace nandjob {

namespace {

constexpr int kLanes = 4;
int LaneOf(int socket) { return 4 - socket; }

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

void SetUpDevice(sim::NandDevice& dev, const SocketSpec& s, const sim::DeviceDef& def)
{
    dev.id = def.idBytes;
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
    if (s.makerId) dev.id[0] = *s.makerId;
    if (s.deviceId) dev.id[1] = *s.deviceId;
    if (s.stuckBusy) dev.SetStuckBusy(true);
}

}  // namespace

const char* ResultText(int code)
{
    switch (code) {
    case kRaised: return "ended by a job error";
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

namespace {

// The host as the job runner uses it: it also notes which settings the
// module asked for, so that a misspelt display text does not pass unseen.
class JobHost : public sim::SimHost {
public:
    int SettingValueGet(const char* name, unsigned long* value) override
    {
        if (name) m_asked.insert(name);
        return SimHost::SettingValueGet(name, value);
    }
    int SettingStringGet(const char* name, char** text) override
    {
        if (name) m_asked.insert(name);
        return SimHost::SettingStringGet(name, text);
    }
    bool Asked(const std::string& name) const { return m_asked.count(name) != 0; }

    // Job-log lines as they come; the module ends most of them with a line
    // feed of its own.
    void EvtLogPost(const char* text) override
    {
        SimHost::EvtLogPost(text);
        if (!m_echo) return;
        std::string line = JobLog().back();
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
    void Echo(bool on) { m_echo = on; }

private:
    std::set<std::string> m_asked;
    bool m_echo = false;
};

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

JobOutcome RunJob(const JobSpec& job, const RunOptions& opts)
{
    sim::DeviceDef def = job.device ? sim::TestDevice(*job.device) : sim::PartDevice();
    const Geometry g = GeometryOf(def);
    ValidateJob(job, g.blocks, g.pagesPerBlock, g.PageBytes());
    std::vector<std::uint8_t> image = LoadImage(job, g);
    // Every file the job writes is opened first: one that cannot be written
    // stops the job before it starts.
    std::vector<std::pair<int, std::string>> dumpPaths;
    std::vector<std::ofstream> dumps;
    if (!job.dumpDir.empty())
        for (auto& s : job.sockets) {
            if (s.absent) continue;
            dumpPaths.emplace_back(s.socket, job.dumpDir + "/socket" + std::to_string(s.socket) + ".bin");
            dumps.push_back(OpenOutput("dump", dumpPaths.back().second));
        }
    std::ofstream readBackFile;
    if (!job.readBack.empty()) readBackFile = OpenOutput("read_back", job.readBack);

    sim::SimBoard board;
    SetFpga(board, job);
    JobHost host;
    host.AttachBoard(&board);
    host.Echo(opts.echoLog);
    host.SetAbortFlag(opts.abortFlag);
    for (auto& s : job.settings) {
        if (s.text)
            host.SetStringSetting(s.name, *s.text);
        else
            host.SetSetting(s.name, s.value);
    }

    unsigned lanes = 0;
    for (auto& s : job.sockets) {
        const int lane = LaneOf(s.socket);
        lanes |= 1u << lane;
        if (s.absent) {
            board.RemoveDevice(lane);
            continue;
        }
        if (job.device) board.InsertDevice(lane, def.geometry);
        SetUpDevice(board.Device(lane), s, def);
    }
    for (int lane = 0; lane < kLanes; ++lane)
        if (!(lanes & (1u << lane))) board.RemoveDevice(lane);
    host.SetSocketsInJob(lanes);

    const auto imageBlocks = static_cast<std::uint32_t>(image.size() / g.BlockBytes());
    // The host holds the image once; the windows are views of it.
    host.SetImage(std::move(image), g.PageBytes(), g.pagesPerBlock);
    bool hasProgram = false;
    for (auto& op : job.operations) hasProgram = hasProgram || op == "program";
    host.SetJobType(hasProgram ? 1 : 2);
    const bool stream = job.fpga == "quickstride";
    // The host pages the image through windows of this many blocks.
    const std::uint32_t window = job.windowBlocks ? std::min(job.windowBlocks, imageBlocks) : imageBlocks;

    // Progress: the block the module is on, shown while an operation of the
    // job runs, at most ten times a second.
    std::string running;
    std::uint32_t progressTotal = 0;
    std::chrono::steady_clock::time_point shownAt;
    bool shown = false;
    if (opts.progress) {
        host.SetBlockHook([&](int, unsigned long block) {
            if (running.empty() || progressTotal == 0) return;
            const auto now = std::chrono::steady_clock::now();
            if (shown && now - shownAt < std::chrono::milliseconds(100)) return;
            shown = true;
            shownAt = now;
            std::fprintf(stderr, "\r  %s: block %lu of %u ", running.c_str(), block + 1, progressTotal);
            std::fflush(stderr);
        });
    }

    JobOutcome out;
    // A job that programs, verifies or reads tells the engine how many
    // blocks of image the host holds, so the scheme lays out exactly those
    // (its blank check and erase walks too) and places its own blocks after
    // them; an erase or blank check alone keeps the part's whole range.
    bool usesImage = false;
    for (auto& op : job.operations) usesImage = usesImage || op == "program" || op == "verify" || op == "read";
    sim::ModuleRunner module(sim::EngineFactory(&def, usesImage ? imageBlocks : 0));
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

    std::vector<std::string> during;   // the job operation of each failure report
    std::string lastOp;
    bool readRan = false;
    auto runOp = [&](const std::string& name, std::uint32_t total, const std::function<int()>& fn) {
        running = name;
        lastOp = name;
        progressTotal = total;
        shown = false;
        const std::uint64_t t0 = board.Bus().NowNs();
        const std::uint64_t a0 = board.Bus().accessCount;
        const double c0 = CpuSeconds();
        OpResult r;
        r.op = name;
        auto finish = [&] {
            r.cpuSeconds = CpuSeconds() - c0;
            r.deviceSeconds = static_cast<double>(board.Bus().NowNs() - t0) / 1e9;
            r.busAccesses = board.Bus().accessCount - a0;
            running.clear();
            if (opts.progress && shown) std::fprintf(stderr, "\r%60s\r", "");
            while (during.size() < host.FailReports().size()) during.push_back(name);
            out.ops.push_back(r);
        };
        try {
            r.code = fn();
        } catch (...) {
            r.code = kRaised;
            finish();
            throw;
        }
        finish();
        if (r.code == 1) out.stopped = true;
        return r.code;
    };
    // Program and verify go window by window over the image, then over the
    // blocks past it: the scheme may offer blocks of its own there (a table
    // after the image), which it fills itself; the engine ends the walk
    // where the scheme's offer ends. The first result other than success
    // ends the operation.
    auto paged = [&](const std::string& name, std::uint32_t kind, const std::function<int(ImagePageInfo&)>& fn) {
        runOp(name, imageBlocks, [&] {
            int rc = 0;
            for (std::uint32_t first = 0; first < imageBlocks && rc == 0; first += window) {
                if (kind == IMG_KIND_STREAM) board.Engines().Ms().AttachHost(&host);
                ImagePageInfo w = host.ImageWindow(first, std::min(window, imageBlocks - first), kind);
                rc = fn(w);
            }
            // Nothing of the image is there to stream: the blocks past it
            // take the page-buffer path.
            if (rc == 0 && imageBlocks < g.blocks) {
                ImagePageInfo w = host.ImageWindow(imageBlocks, g.blocks - imageBlocks, IMG_KIND_ENGINE);
                rc = fn(w);
            }
            return rc;
        });
    };
    // Read fills the host's read-back buffer, window by window; past the
    // image block by block while the module still reads pages there.
    auto pagedRead = [&] {
        runOp("read", imageBlocks, [&] {
            readRan = true;
            int rc = 0;
            for (std::uint32_t first = 0; first < imageBlocks && rc == 0; first += window) {
                ImagePageInfo w = host.ReadWindow(first, std::min(window, imageBlocks - first));
                rc = alg->Read(w);
            }
            for (std::uint32_t k = imageBlocks; k < g.blocks && rc == 0; ++k) {
                ImagePageInfo w = host.ReadWindow(k, 1);
                const std::uint64_t before = host.ReadPhases();
                rc = alg->Read(w);
                // One announcement is the device reset that ends every read.
                if (host.ReadPhases() - before <= 1) {
                    host.TrimReadBack(k);
                    break;
                }
            }
            return rc;
        });
    };
    try {
        runOp("initialize", 0, [&] { alg->Initialize(); return 0; });
        runOp("power up", 0, [&] { return alg->PowerUp(); });
        for (auto& op : job.operations) {
            if (host.LanesInJob() == 0 || out.stopped) break;
            if (op == "erase") {
                host.SetCurrentOp(2);
                runOp(op, g.blocks, [&] { return alg->Erase(); });
            } else if (op == "blankcheck") {
                host.SetCurrentOp(1);
                runOp(op, g.blocks, [&] { return alg->BlankCheck(); });
            } else if (op == "program") {
                host.SetCurrentOp(HOST_OP_PROGRAM);
                // The host opens its image stream for the streamed steps only: the
                // board then loads it into the page RAM the other steps use as buffers.
                paged(op, stream ? IMG_KIND_STREAM : IMG_KIND_ENGINE, [&](ImagePageInfo& w) { return alg->Program(w); });
            } else if (op == "verify") {
                host.SetCurrentOp(hasProgram ? HOST_OP_PROGRAM_JOB : HOST_OP_VERIFY_JOB);
                paged(op, stream ? IMG_KIND_STREAM : IMG_KIND_ENGINE, [&](ImagePageInfo& w) { return alg->Verify(w); });
            } else if (op == "read") {
                host.SetCurrentOp(6);
                pagedRead();
            }
        }
        runOp("power down", 0, [&] { return alg->PowerDown(); });
    } catch (const sim::HostError& e) {
        out.moduleError = true;
        out.errorCode = e.code;
        out.errorText = e.text + " (" + e.file + " line " + std::to_string(e.line) + ")";
    } catch (const std::exception& e) {
        // The board or a device model refused a cycle: a fault of the module
        // (or of the simulation), never of the job file.
        out.boardFault = true;
        out.faultText = e.what();
    }

    const auto& reports = host.FailReports();
    while (during.size() < reports.size()) during.push_back(lastOp);
    // An operation that failed without reporting a socket fails the sockets
    // still in the job at that point.
    const OpResult* unreported = nullptr;
    for (auto& r : out.ops)
        if (r.code != 0 && r.code != 1 && r.code != kRaised && !unreported) unreported = &r;
    for (auto& s : job.sockets) {
        SocketResult r;
        r.socket = s.socket;
        const unsigned bit = 1u << LaneOf(s.socket);
        for (std::size_t i = 0; i < reports.size(); ++i) {
            if (reports[i].mask & bit) {
                r.passed = false;
                r.during = during[i];
                r.failOp = reports[i].op;
                r.address = reports[i].address;
                r.value = reports[i].value;
                break;
            }
        }
        if (r.passed && unreported) {
            r.passed = false;
            r.during = unreported->op;
            r.resultCode = unreported->code;
        }
        if (r.passed && (out.moduleError || out.boardFault)) r.passed = false;
        if (r.passed && out.stopped) {
            r.passed = false;
            r.stopped = true;
        }
        out.sockets.push_back(r);
    }

    for (std::size_t i = 0; i < dumpPaths.size(); ++i) {
        const int lane = LaneOf(dumpPaths[i].first);
        if (!board.HasDevice(lane)) continue;
        DumpDevice(board.Device(lane), dumps[i], dumpPaths[i].second);
        out.filesWritten.push_back(dumpPaths[i].second);
    }
    if (readBackFile.is_open() && !readRan) {
        // The job ended before its read: no read-back file is left behind.
        readBackFile.close();
        std::remove(job.readBack.c_str());
    } else if (readBackFile.is_open()) {
        const auto& back = host.ReadBack();
        readBackFile.write(reinterpret_cast<const char*>(back.data()), static_cast<std::streamsize>(back.size()));
        readBackFile.flush();
        if (!readBackFile) throw JobError("read_back " + job.readBack + ": writing failed");
        out.filesWritten.push_back(job.readBack);
    }
    for (auto& s : job.settings)
        if (!host.Asked(s.name)) out.unreadSettings.push_back(s.name);
    out.jobLog = host.JobLog();
    module.Destroy();
    return out;
}

}  // namespace nandjob
