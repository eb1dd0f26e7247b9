// The FPGA pin engine of the simulated controller board: the numbered
// registers, the data ports, the B-relative registers and the block RAMs,
// and the bus cycles the engine runs on the four socket lanes.
//
// Every register lives in one table keyed by its offset in the FPGA window.
// An entry is plain storage unless it carries read or write hooks; the state
// machine and Quickstride models install hooks on their registers (or add
// entries) instead of touching this dispatch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FpgaMap.h"
#include "SimBus.h"

namespace sim {

class NandDevice;

// What the pin engine drives on one socket: one bus cycle at a time.
class NandLane {
public:
    virtual ~NandLane() = default;
    // A write strobe with the latch lines as given (command, address or data).
    virtual void WriteCycle(bool cle, bool ale, std::uint16_t value) = 0;
    // A read strobe: the 16 data lines as the socket drives them.
    virtual std::uint16_t ReadCycle() = 0;
    // n read strobes in a row: exactly what n ReadCycle calls would answer.
    // Engines moving a whole page use these; a model may serve them in bulk.
    virtual void ReadBurst(std::uint16_t* dst, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) dst[i] = ReadCycle();
    }
    // n data write strobes (CLE and ALE low) in a row.
    virtual void WriteBurst(const std::uint16_t* src, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i) WriteCycle(false, false, src[i]);
    }
};

// One register of the map.
struct FpgaReg {
    std::string name;
    unsigned width = 2;
    std::uint32_t value = 0;
    std::uint32_t writable = 0xFFFFFFFFu;  // bits a store changes
    // Fault injection: bits that always read 1 / always read 0.
    std::uint32_t stuckHigh = 0;
    std::uint32_t stuckLow = 0;
    // Hooks replace the plain load or store; stuck bits still apply to loads.
    std::function<std::uint32_t(FpgaReg&)> onRead;
    std::function<void(FpgaReg&, std::uint32_t)> onWrite;

    // What the register's flip-flops hold, faults included.
    std::uint32_t Effective() const { return (value | stuckHigh) & ~stuckLow; }
    void Store(std::uint32_t v) { value = (value & ~writable) | (v & writable); }
};

enum class FpgaKind { Standard, X16Tsop, Accelerated, Quickstride, Unknown };

enum class FpgaRamId { PageBuf0, SmAddr, PageBuf1, QsPageRam, Count };

// A block RAM; cells with injected faults keep their stuck bits.
class FpgaRam {
public:
    FpgaRam(std::uintptr_t offset, std::size_t size) : m_offset(offset), m_bytes(size, 0) {}
    std::uintptr_t Offset() const { return m_offset; }
    std::size_t Size() const { return m_bytes.size(); }
    bool present = false;

    std::uint32_t Read(std::uintptr_t off, unsigned width) const;
    void Write(std::uintptr_t off, std::uint32_t value, unsigned width);
    // Bytes [off, off + n), which must lie inside the RAM (faults as Write).
    void ReadBytes(std::uintptr_t off, std::size_t n, std::uint8_t* dst) const;
    void WriteBytes(std::uintptr_t off, const std::uint8_t* src, std::size_t n);
    std::uint32_t Word(std::size_t index) const { return Read(index * 4, 4); }
    void SetWord(std::size_t index, std::uint32_t v) { Write(index * 4, v, 4); }
    bool AllZero() const;
    // Word index's bits in stuckHigh read 1, in stuckLow read 0.
    void InjectFault(std::size_t wordIndex, std::uint32_t stuckHigh, std::uint32_t stuckLow);
    void ClearFaults();

private:
    void ApplyFault(std::size_t wordIndex);
    std::uintptr_t m_offset;
    std::vector<std::uint8_t> m_bytes;  // big-endian like the bus
    std::map<std::size_t, std::pair<std::uint32_t, std::uint32_t>> m_faults;
};

struct FpgaAccess {
    bool write;
    std::uintptr_t offset;  // in the FPGA window
    unsigned width;
    std::uint32_t value;
};

class FpgaModel : public BusDevice {
public:
    explicit FpgaModel(SimBus& bus);
    // The register index points into this model's own table.
    FpgaModel(const FpgaModel&) = delete;
    FpgaModel& operator=(const FpgaModel&) = delete;

    // ---- configuration ----
    // The loaded FPGA: version register bits 0-15 and revision bits 24-31;
    // the block RAMs follow the kind.
    void SetVersion(std::uint16_t version, std::uint8_t revision);
    FpgaKind Kind() const { return m_kind; }
    std::uint8_t Revision() const { return m_revision; }
    void AttachLane(int lane, NandLane* dev);
    NandLane* Lane(int lane) const { return m_lanes.at(static_cast<std::size_t>(lane)); }
    // The lane's device when it is a NAND device model (else null).
    NandDevice* LaneDevice(int lane) const
    {
        return static_cast<unsigned>(lane) < 4 ? m_devices[static_cast<unsigned>(lane)] : nullptr;
    }
    // Outside NAND mode the adapter wires CLE and ALE to pins 160..191, which
    // are bits 0..31 of the control register.
    void SetAdapterLatchPins(unsigned clePin, unsigned alePin);
    // Time a data-port access holds the processor bus: the FPGA runs the NAND
    // cycle on the lanes and answers across the chip select. With 1.5 us the
    // part's status-poll limits (30 for a read, 750 for a program, 30000 for
    // an erase) cover its typical busy times with margin, as on the board.
    std::uint64_t portCycleNs = 1500;

    // ---- register table ----
    FpgaReg& At(std::uintptr_t offset);                // fails loudly if absent
    FpgaReg& Numbered(int index)
    {
        return static_cast<unsigned>(index) < fpga::kNumRegs ? *m_numbered[static_cast<unsigned>(index)]
                                                            : At(fpga::RegOffset(index));
    }
    FpgaReg& AddReg(std::uintptr_t offset, std::string name, unsigned width);
    bool Has(std::uintptr_t offset) const { return Find(offset) != nullptr; }

    // ---- block RAM ----
    FpgaRam& Ram(FpgaRamId id) { return m_rams[static_cast<std::size_t>(id)]; }
    // Called before the processor's access to a block RAM is served (offset from B).
    std::function<void(std::uintptr_t off, unsigned width, bool write)> ramAccess;

    // ---- what tests look at ----
    std::uint16_t DataLinesDriven() const { return m_staticData; }
    bool NandMode() { return (Numbered(26).Effective() & fpga::kModeNand) != 0; }
    // Lanes that take part in a bus cycle now: chip enable low and in the job.
    unsigned SelectedLanes();
    bool Cle();
    bool Ale();
    void TraceOn(bool on) { m_tracing = on; m_trace.clear(); }
    const std::vector<FpgaAccess>& Trace() const { return m_trace; }

    std::uint32_t BusRead(std::uintptr_t offset, unsigned width) override;
    void BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width) override;

private:
    // Registers sit in the low part of the window: a direct index there
    // keeps the per-access lookup off the map (the port loops hit it for
    // every cycle). Map nodes are stable, so the pointers stay valid.
    static constexpr std::uintptr_t kIndexed = 0x1000;
    FpgaReg* Find(std::uintptr_t offset) const;
    FpgaRam* RamAt(std::uintptr_t offset, unsigned width, bool write);
    void GangWrite(std::uint16_t value);
    std::uint16_t GangRead();
    void SingleWrite(std::uint16_t value);
    std::uint16_t SingleRead();
    std::uint16_t LaneRead(int lane);
    std::uint16_t LaneData(int lane, std::uint16_t value);

    SimBus& m_bus;
    std::map<std::uintptr_t, FpgaReg> m_regs;
    std::vector<FpgaReg*> m_index = std::vector<FpgaReg*>(kIndexed, nullptr);
    FpgaReg* m_numbered[fpga::kNumRegs] = {};
    FpgaReg* m_comparePort = nullptr;
    FpgaReg* m_compareMaskPort = nullptr;
    std::vector<FpgaRam> m_rams;
    std::vector<NandLane*> m_lanes = std::vector<NandLane*>(4, nullptr);
    // The same lanes seen as device models, so the port cycles call them directly.
    NandDevice* m_devices[4] = {};
    FpgaKind m_kind = FpgaKind::Standard;
    std::uint8_t m_revision = 0;
    unsigned m_clePin = 164;
    unsigned m_alePin = 165;
    std::uint16_t m_staticData = 0;
    bool m_tracing = false;
    std::vector<FpgaAccess> m_trace;
};

}  // namespace sim
