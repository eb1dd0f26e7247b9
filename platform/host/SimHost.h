// The simulated programmer host: implements the host programming interface
// the way the programmer's firmware does, and records what the module asks
// of it so tests can check sequences.
#pragma once
#include <csignal>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "FlashAlg64.h"
#include "ProgAPI.h"

namespace sim {

// The error the host's ExceptionThrow raises.
class HostError : public std::runtime_error {
public:
    HostError(int code, int line, std::string file, std::string text, bool hasText);
    int code;
    int line;
    std::string file;
    std::string text;
    bool hasText;
};

// What the host needs of the board: the addresses it hands to the module and
// a notice when sockets leave or rejoin the job.
class BoardLink {
public:
    virtual ~BoardLink() = default;
    virtual std::uintptr_t FpgaRegAddr(int index) = 0;
    virtual std::uintptr_t SinglePortAddr() = 0;
    virtual std::uintptr_t GangPortAddr() = 0;
    virtual std::uintptr_t ComparePortAddr() = 0;
    virtual std::uintptr_t AuxPortAddr() = 0;
    virtual std::uintptr_t Aux2PortAddr() = 0;
    // Bit i: lane i still in the job.
    virtual void JobLanesSet(unsigned laneMask) = 0;
};

struct FailReport {
    int op;
    unsigned mask;
    std::uint64_t address;
    std::uint64_t value;
};

enum SocketState { SOCKET_UNUSED = 0, SOCKET_ACTIVE = 1, SOCKET_FAILED = 3, SOCKET_SUSPENDED = 4 };

class SimHost : public FlashProgAPI {
public:
    SimHost();
    ~SimHost();

    // ---- configuration by tests and the job runner ----
    void AttachBoard(BoardLink* board) { m_board = board; }
    void SetSetting(const std::string& name, unsigned long value) { m_settings[name] = value; }
    void ClearSetting(const std::string& name) { m_settings.erase(name); }
    void SetStringSetting(const std::string& name, const std::string& value);
    // Sockets in the job, bit i = lane i (socket 4 - i).
    void SetSocketsInJob(unsigned laneMask);
    unsigned LanesInJob() const;
    // SystemEventCheck answers nonzero from the n-th poll on (0: never).
    void SetAbortFromPoll(unsigned long n) { m_abortFromPoll = n; m_polls = 0; }
    unsigned long Polls() const { return m_polls; }
    // SystemEventCheck also answers nonzero while *flag is set (Ctrl-C).
    void SetAbortFlag(const volatile std::sig_atomic_t* flag) { m_abortFlag = flag; }
    // Called with each block the module asks the selection for (progress).
    void SetBlockHook(std::function<void(int map, unsigned long block)> hook) { m_blockHook = std::move(hook); }
    void SetCurrentOp(std::uint32_t op) { m_currentOp[0] = op; }
    void SetJobType(int type) { m_jobType = type; }
    void SetSystemFlag(int n, int value) { m_systemFlags[n] = value; }
    void SetWorkSpaceSize(std::size_t bytes) { m_workSpace.assign(bytes, 0); }
    std::vector<std::uint8_t>& WorkSpace() { return m_workSpace; }
    // MemAlloc answers null from the n-th allocation on (0: never).
    void FailAllocFrom(unsigned long n) { m_failAllocFrom = n; m_allocs = 0; }
    void SetPinAbsent(unsigned pin) { m_absentPins.insert(pin); }

    // The image as the host holds it: pages of main + spare bytes.
    void SetImage(std::vector<std::uint8_t> image, std::uint32_t pageBytes, std::uint32_t pagesPerBlock);
    const std::vector<std::uint8_t>& Image() const { return m_image; }
    void SetImageSizeText(const std::string& text) { m_imageSizeText = text; m_imageSizeSet = true; }
    // A window over blocks [first, first + count) in a buffer of its own: a
    // copy of the image's bytes, erased (0xFF) past the image's end. Tests
    // take it where the module is to write into the window or where the
    // window must not be the image itself. Kind 4 is a stream the
    // Quickstride path can take.
    ImagePageInfo MakeWindow(std::uint32_t firstBlock, std::uint32_t numBlocks,
                             std::uint32_t kind = IMG_KIND_ENGINE);
    std::vector<std::uint8_t>& WindowBytes() { return m_window; }
    // A window over blocks [first, first + count) served from the host's one
    // copy of the image, for program and verify: its bytes are the image's
    // own up to the image's end and nothing past it, so the window may name
    // blocks a scheme fills itself (tables past the image) while a scheme
    // that asks for image bytes there is refused by the module.
    ImagePageInfo ImageWindow(std::uint32_t firstBlock, std::uint32_t numBlocks,
                              std::uint32_t kind = IMG_KIND_ENGINE);
    // A window over blocks [first, first + count) of the read-back buffer,
    // which grows (erased) to hold them: Read writes there, never into the
    // image.
    ImagePageInfo ReadWindow(std::uint32_t firstBlock, std::uint32_t numBlocks);
    const std::vector<std::uint8_t>& ReadBack() const { return m_readBack; }
    // Keeps the read-back's first `blocks` blocks only.
    void TrimReadBack(std::uint32_t blocks);
    // Pages the module has announced it is reading (ReadPhaseNotify 1).
    std::uint64_t ReadPhases() const { return m_readPhases; }

    // Selection: every block starts selected in both maps.
    void SelectBlock(int map, unsigned long block, bool on) { m_select[map][block] = on; }
    bool IsSelected(int map, unsigned long block) const;
    const std::vector<std::string>& SelectionChanges() const { return m_selectLog; }
    // BlockSelectCommit calls so far.
    unsigned long Commits() const { return m_commits; }

    // Stream behind MassStorageCtrl (Quickstride): the board pulls bytes.
    std::size_t StreamRead(std::uint8_t* dst, std::size_t bytes);
    std::uint64_t StreamPosition() const { return m_streamPos; }
    void FailSeeks(bool on) { m_failSeeks = on; }
    // Seeks so far: the board fills its current page-RAM buffer after each.
    std::uint64_t Seeks() const { return m_seeks; }
    const std::vector<std::uint64_t>& StreamReports() const { return m_streamReports; }

    // ---- what the module did ----
    const std::vector<std::string>& JobLog() const { return m_log; }
    void EchoJobLog(bool on) { m_echoLog = on; }
    const std::vector<FailReport>& FailReports() const { return m_fails; }
    // Calls to supplies, pins, timings, phases, scan mode and drivers, in order.
    const std::vector<std::string>& Calls() const { return m_calls; }
    void ClearCalls() { m_calls.clear(); }
    std::size_t AllocationsOutstanding() const { return m_allocations.size(); }
    std::size_t BytesOutstanding() const;
    int SocketState(int socket) const { return m_socketState[socket]; }

    // ---- FlashProgAPI ----
    int Supply1Set(unsigned level, int apply) override;
    int Supply2Set(unsigned level, int apply) override;
    int Supply3Set(unsigned level, int apply) override;
    int PinLevelSet(unsigned pin, unsigned level, unsigned a, unsigned b) override;
    int SystemEventCheck() override;
    int PinConfigSet(unsigned pin, unsigned mode, unsigned level) override;
    int TimingValueSet(unsigned long value) override;
    int TimingValue2Set(unsigned long value) override;
    std::uintptr_t AuxPortAddrGet() override;
    std::uintptr_t GangPortAddrGet() override;
    std::uintptr_t ComparePortAddrGet() override;
    std::uintptr_t Aux2PortAddrGet() override;
    const char* InfoStringGet(int n) override;
    int SystemFlagGet(int n) override;
    std::uintptr_t SinglePortAddrGet() override;
    int PinGroupSet(unsigned group) override;
    int DutFailReport(int op, unsigned char laneMask, std::uint64_t address, std::uint64_t value) override;
    int BlockSelectGet(int map, unsigned long block) override;
    int BlockSelectSet(int map, unsigned long block, int on) override;
    int BusTimingSet(unsigned value) override;
    void* MemAlloc(std::size_t bytes) override;
    void MemFree(void* p) override;
    int SettingValueGet(const char* name, unsigned long* value) override;
    int SettingStringGet(const char* name, char** text) override;
    void EvtLogPost(const char* text) override;
    int PinExists(unsigned pin) override;
    [[noreturn]] void ExceptionThrow(int code, int line, const char* file, const char* text) override;
    int SocketStateSet(int state, int socket) override;
    const std::uint32_t* CurrentOpGet() override;
    int SocketStateGet(int socket) override;
    unsigned long WorkSpaceGet(unsigned char** address) override;
    unsigned long ImageDataGet(std::uint64_t offset, unsigned char** buffer, unsigned long length) override;
    void ReadPhaseNotify(int phase) override;
    std::uintptr_t FPGARegAddrGet(int index) override;
    void ScanModeSet(int on) override;
    void DriversEnable(int on) override;
    int BlockSelectCommit() override;
    int JobTypeGet() override;
    int MassStorageCtrl(int code, std::uint64_t& state, std::uint64_t& position,
                        std::uint64_t& third) override;

private:
    void Record(std::string call) { m_calls.push_back(std::move(call)); }
    std::uint64_t BlockBytes() const { return std::uint64_t{m_pageBytes} * m_pagesPerBlock; }
    // A window over `bytes` bytes at `data` (none: no bytes) for blocks
    // [first, first + count).
    ImagePageInfo WindowOver(std::uint8_t* data, std::uint64_t bytes, std::uint32_t firstBlock,
                             std::uint32_t numBlocks, std::uint32_t kind);
    void PublishLanes();

    BoardLink* m_board = nullptr;
    std::map<std::string, unsigned long> m_settings;
    std::map<std::string, std::vector<char>> m_strings;
    std::vector<std::string> m_log;
    bool m_echoLog = false;
    std::vector<FailReport> m_fails;
    std::vector<std::string> m_calls;
    std::map<void*, std::size_t> m_allocations;
    unsigned long m_failAllocFrom = 0;
    unsigned long m_allocs = 0;
    unsigned long m_abortFromPoll = 0;
    unsigned long m_polls = 0;
    const volatile std::sig_atomic_t* m_abortFlag = nullptr;
    std::function<void(int, unsigned long)> m_blockHook;
    std::uint32_t m_currentOp[4] = {HOST_OP_PROGRAM_JOB, 0, 0, 0};
    int m_jobType = 1;
    std::map<int, int> m_systemFlags;
    std::vector<std::uint8_t> m_workSpace;
    std::set<unsigned> m_absentPins;
    int m_socketState[5] = {SOCKET_UNUSED, SOCKET_ACTIVE, SOCKET_ACTIVE, SOCKET_ACTIVE, SOCKET_ACTIVE};

    std::vector<std::uint8_t> m_image;
    std::uint32_t m_pageBytes = 4320;
    std::uint32_t m_pagesPerBlock = 64;
    std::string m_imageSizeText;
    bool m_imageSizeSet = false;
    std::vector<std::uint8_t> m_window;
    std::vector<std::uint8_t> m_readBack;
    std::uint64_t m_readPhases = 0;
    // Where a window without bytes points (it never reads or writes there).
    std::uint8_t m_noBytes[1] = {0xFF};

    std::map<unsigned long, bool> m_select[2];
    std::vector<std::pair<unsigned long, bool>> m_staged[2];
    std::vector<std::string> m_selectLog;
    unsigned long m_commits = 0;

    std::uint64_t m_streamPos = 0;
    bool m_failSeeks = false;
    std::uint64_t m_seeks = 0;
    // The module's report of the position it reached; the query answers it
    // until the next seek.
    bool m_reported = false;
    std::uint64_t m_reportedPos = 0;
    std::vector<std::uint64_t> m_streamReports;
};

}  // namespace sim
