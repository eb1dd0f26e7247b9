// The controller board's mass-storage engine (Quickstride FPGA): it pulls
// the host's image stream in 512-byte sectors into the pin engine's page
// RAM, in simulated time.
//
// Board registers: control and status and the two length registers; the
// processor reads the page RAM through the board's window. In the FPGA window: the page-RAM address register (B+0x250),
// which holds twice the byte address of the next load and reads back with
// bits 0-2 undefined.
//
// After a seek of the host's stream (and once at start) the board fills the
// current buffer (control bit 14: page-RAM offset 0 or 0x2000) with as many
// sectors as the page-count field says; a load started by the processor
// fills from the page-RAM address on, wrapping at the end of the page RAM
// in wrap mode. A load's bytes arrive when it ends; until then the state
// machine and the processor's block-RAM port fault on them.
#pragma once
#include <cstdint>
#include <vector>

#include "FpgaBram.h"
#include "FpgaMap.h"
#include "FpgaModel.h"
#include "SimBus.h"
#include "SimHost.h"

namespace sim {

class MassStorageRegs;

class MassStorageEngine {
public:
    static constexpr std::uint32_t kMuxMask = 0xC0000000u;
    static constexpr std::uint32_t kPagesShift = 24;
    static constexpr std::uint32_t kWrap = 0x00800000u;
    static constexpr std::uint32_t kLoad = 0x00020000u;
    static constexpr std::uint32_t kCurBuf = 0x00004000u;
    static constexpr std::uint32_t kErrMask = 0x00003800u;
    static constexpr std::uint32_t kBusy = 0x00000400u;
    static constexpr std::uint32_t kSector = 512;

    MassStorageEngine(SimBus& bus, FpgaModel& fpga, MassStorageRegs& regs, FpgaBram& ram)
        : m_bus(bus), m_fpga(fpga), m_regs(regs), m_ram(ram) {}
    // Puts the engine behind its registers (board registers and the
    // page-RAM address register in the FPGA model's table).
    void Install();
    // The host whose image stream the loads pull; without one a load faults.
    void AttachHost(SimHost* host) { m_host = host; }

    // Ends a load whose time has come.
    void Advance();
    bool Busy() const { return m_busy; }

    // ---- fault injection ----
    // The next load ends with these error flags (0x800, 0x1000, 0x2000).
    void FailNextLoad(std::uint32_t flags) { m_failFlags = flags & kErrMask; }
    // Loads never end.
    void StallLoads(bool on) { m_stall = on; }
    void SetCurrentBuffer(bool one) { m_ctrl = one ? (m_ctrl | kCurBuf) : (m_ctrl & ~kCurBuf); }

    std::uint64_t sectorNs = 20000;
    // Observation.
    std::uint32_t Ctrl() const { return m_ctrl; }
    std::uint32_t Length1() const { return m_len1; }
    std::uint32_t Length2() const { return m_len2; }
    std::uint64_t SectorsLoaded() const { return m_sectors; }
    std::uint32_t NextLoadAddress() const { return m_addr; }
    unsigned Fills() const { return m_fills; }

private:
    // Advance, then the fill after a seek (on every control access).
    void FollowStream();
    std::uint32_t CtrlRead();
    void CtrlWrite(std::uint32_t value);
    std::uint32_t AddrRegRead();
    void AddrRegWrite(std::uint32_t value);
    void StartLoad(std::uint32_t at, unsigned sectors, bool wrap);

    SimBus& m_bus;
    FpgaModel& m_fpga;
    MassStorageRegs& m_regs;
    FpgaBram& m_ram;
    SimHost* m_host = nullptr;

    std::uint32_t m_ctrl = 15u << kPagesShift;   // stored bits: mux, page count, wrap, current buffer
    std::uint32_t m_errors = 0;
    std::uint32_t m_len1 = 0;
    std::uint32_t m_len2 = 0;
    std::uint32_t m_addr = 0;        // byte address of the next load
    unsigned m_junk = 0;

    bool m_busy = false;
    std::uint64_t m_doneNs = 0;
    std::uint32_t m_loadAt = 0;
    std::vector<std::uint8_t> m_loadBytes;
    std::uint32_t m_failFlags = 0;
    bool m_stall = false;

    bool m_primed = false;
    std::uint64_t m_expectPos = 0;
    std::uint64_t m_seeks = 0;       // host seeks already followed
    std::uint64_t m_sectors = 0;
    unsigned m_fills = 0;
};

}  // namespace sim
