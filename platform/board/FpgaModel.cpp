/*
 * Answers processor reads and writes in the FPGA window: high offsets try the block RAMs first,
 * the rest go to the register table, where hooks turn data-port accesses into NAND cycles on the
 * socket lanes. Registers 4, 6, 7, 8 and 26 steer those cycles: lane selection, latch lines, data
 * source and compare mode. The constructor builds RAMs and registers, SetVersion then decides
 * which RAMs are present, and AttachLane fills the sockets. An unmapped offset or a wrong register
 * width throws BusFault.
 */
#include "FpgaModel.h"

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "NandDevice.h"

namespace sim {

using namespace fpga;

namespace {
// Width 4 is handled apart because shifting a 32-bit value by 32 is undefined; width 2 gives
// 0xFFFF.
std::uint32_t WidthMask(unsigned width) { return width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1; }
}  // namespace

// ---- block RAM ----

std::uint32_t FpgaRam::Read(std::uintptr_t off, unsigned width) const
{
    if (off + width > m_bytes.size()) throw BusFault("FPGA RAM: read past the end at " + HexText(m_offset + off));
    std::uint32_t v = 0;
    // The first byte becomes the most significant: 0x12 then 0x34 reads as 0x1234 at width 2.
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | m_bytes[off + i];
    return v;
}

void FpgaRam::Write(std::uintptr_t off, std::uint32_t value, unsigned width)
{
    if (off + width > m_bytes.size()) throw BusFault("FPGA RAM: write past the end at " + HexText(m_offset + off));
    for (unsigned i = 0; i < width; ++i)
        m_bytes[off + i] = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
    if (!m_faults.empty()) ApplyFault(off / 4);
}

void FpgaRam::ReadBytes(std::uintptr_t off, std::size_t n, std::uint8_t* dst) const
{
    // Comparing n with the remaining size avoids a sum that could wrap for a huge n.
    if (off > m_bytes.size() || n > m_bytes.size() - off)
        throw BusFault("FPGA RAM: read past the end at " + HexText(m_offset + off));
    std::copy(m_bytes.begin() + static_cast<std::ptrdiff_t>(off), m_bytes.begin() + static_cast<std::ptrdiff_t>(off + n), dst);
}

void FpgaRam::WriteBytes(std::uintptr_t off, const std::uint8_t* src, std::size_t n)
{
    if (off > m_bytes.size() || n > m_bytes.size() - off)
        throw BusFault("FPGA RAM: write past the end at " + HexText(m_offset + off));
    std::copy(src, src + n, m_bytes.begin() + static_cast<std::ptrdiff_t>(off));
    // Byte by byte each store re-applies its word's stuck bits; after the
    // last store into a word that leaves the same as applying them once now.
    if (!m_faults.empty() && n)
        for (std::size_t w = off / 4; w <= (off + n - 1) / 4; ++w) ApplyFault(w);
}

void FpgaRam::ApplyFault(std::size_t wordIndex)
{
    auto it = m_faults.find(wordIndex);
    if (it == m_faults.end()) return;
    std::uint32_t v = Read(wordIndex * 4, 4);
    // A bit named in both masks ends up 0, since the low mask is applied last. For example 0x0F
    // with high 0x80 and low 0x01 becomes 0x8E.
    v = (v | it->second.first) & ~it->second.second;
    for (unsigned i = 0; i < 4; ++i) m_bytes[wordIndex * 4 + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

bool FpgaRam::AllZero() const
{
    for (auto b : m_bytes)
        if (b) return false;
    return true;
}

void FpgaRam::InjectFault(std::size_t wordIndex, std::uint32_t stuckHigh, std::uint32_t stuckLow)
{
    if (wordIndex * 4 >= m_bytes.size()) throw BusFault("FPGA RAM: fault outside the RAM");
    // A second fault on the same word replaces the first; the two masks are not merged.
    m_faults[wordIndex] = {stuckHigh, stuckLow};
    ApplyFault(wordIndex);
}

// Bits already forced stay in the bytes as they are until the next store, because ApplyFault
// changes the stored data itself.
void FpgaRam::ClearFaults() { m_faults.clear(); }

// ---- the engine ----

FpgaModel::FpgaModel(SimBus& bus) : m_bus(bus)
{
    // The order must match FpgaRamId, since Ram() uses the id as an index into this list.
    m_rams.emplace_back(kPageBuf0, kPageBuf0Size);
    m_rams.emplace_back(kSmAddrRam, kSmAddrRamSize);
    m_rams.emplace_back(kPageBuf1, kPageBuf1Size);
    m_rams.emplace_back(kQsPageRam, kQsPageRamSize);

    for (int i = 0; i < kNumRegs; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "reg%d", i);
        m_numbered[i] = &AddReg(RegOffset(i), name, RegWidth(i));
    }
    // A zero mask makes processor stores to the register do nothing, while the model still sets
    // value directly, as SetVersion and the port reads do.
    Numbered(12).writable = 0;                                  // version
    for (int i = 13; i <= 16; ++i) Numbered(i).writable = 0;    // lane read-back
    Numbered(9).writable = 0x00FF;  // the high byte shows board status, not storage

    AddReg(kSinglePort, "single port", 2);
    AddReg(kGangPort, "gang port", 2);
    m_comparePort = &AddReg(kComparePort, "expected-data latch", 2);
    AddReg(kAuxPort, "aux port", 2);
    m_compareMaskPort = &AddReg(kCompareMaskPort, "compare mask", 2);
    At(kGangPort).onRead = [this](FpgaReg&) -> std::uint32_t { return GangRead(); };
    At(kGangPort).onWrite = [this](FpgaReg&, std::uint32_t v) { GangWrite(static_cast<std::uint16_t>(v)); };
    At(kSinglePort).onRead = [this](FpgaReg&) -> std::uint32_t { return SingleRead(); };
    At(kSinglePort).onWrite = [this](FpgaReg&, std::uint32_t v) { SingleWrite(static_cast<std::uint16_t>(v)); };

    AddReg(kSmCtrl, "SM control", 4);
    AddReg(kSmCount, "SM_COUNT_REG", 4);
    AddReg(kSmStartAddr, "SM_START_ADDR_REG", 4);
    AddReg(kSmCompQ, "SM_COMP_Q_REG", 4).writable = 0;
    AddReg(kSwitchMask1, "switch mask 1", 4);
    AddReg(kSwitchMask2, "switch mask 2", 4);
    AddReg(kSwitchMask3, "switch mask 3", 4);
    AddReg(kPinSwitch, "pin switch", 4);
    AddReg(kBitError, "bit-error result", 4).writable = 0;
    AddReg(kExtPinLevel, "extra-pin levels", 4);
    AddReg(kSmBusyWait, "busy-wait delay", 4);
    AddReg(kQsBufOffset, "Quickstride buffer offset", 4);
    AddReg(kMsPageRamAddr, "mass-storage page-RAM address", 4);

    // The reset bit clears the state machine's results.
    At(kSmCtrl).onWrite = [this](FpgaReg& r, std::uint32_t v) {
        if (v & kSmReset) {
            At(kSmCompQ).value = 0;
            At(kBitError).value = 0;
        }
        // The hook replaces the plain store, so it has to store the word itself; the reset bit
        // then reads back as written.
        r.Store(v);
    };
    // Reads back with bits 0-2 undefined.
    At(kMsPageRamAddr).onRead = [this](FpgaReg& r) -> std::uint32_t {
        // The low three bits follow the bus access count, so code that forgets to mask them sees
        // the value change between reads.
        return (r.value & ~7u) | static_cast<std::uint32_t>(m_bus.accessCount & 7);
    };

    // Comes last because it needs register 12 and the four RAMs to exist.
    SetVersion(0x0008, 0);
}

void FpgaModel::SetVersion(std::uint16_t version, std::uint8_t revision)
{
    // Version 0xF111 with revision 4 gives 0x0400F111: the accelerated kind, with both page
    // buffers and the address RAM present. The value is set past the write mask.
    Numbered(12).value = (static_cast<std::uint32_t>(revision) << 24) | version;
    m_revision = revision;
    if ((version & 0xF000) == 0)
        m_kind = FpgaKind::Standard;
    else if (version == 0xF019)
        m_kind = FpgaKind::X16Tsop;
    else if (version == 0xF110 || version == 0xF111)
        m_kind = FpgaKind::Accelerated;
    else if (version == 0xF112)
        m_kind = FpgaKind::Quickstride;
    else
        m_kind = FpgaKind::Unknown;
    const bool accel = m_kind == FpgaKind::Accelerated;
    const bool qs = m_kind == FpgaKind::Quickstride;
    // Just the presence flags change; a RAM keeps its bytes and faults when another version is
    // set.
    Ram(FpgaRamId::PageBuf0).present = accel;
    Ram(FpgaRamId::PageBuf1).present = accel && revision >= 4;
    Ram(FpgaRamId::SmAddr).present = accel || qs;
    Ram(FpgaRamId::QsPageRam).present = qs;
}

void FpgaModel::AttachLane(int lane, NandLane* dev)
{
    // at() throws on a lane outside the table before the unchecked m_devices index is reached. The
    // pointer is not owned, so the device must outlive its use here; null empties the socket.
    m_lanes.at(static_cast<std::size_t>(lane)) = dev;
    // Only the model itself: a lane class derived from it may answer otherwise.
    m_devices[static_cast<std::size_t>(lane)] =
        dev && typeid(*dev) == typeid(NandDevice) ? static_cast<NandDevice*>(dev) : nullptr;
}

void FpgaModel::SetAdapterLatchPins(unsigned clePin, unsigned alePin)
{
    // The range keeps the later shift by pin - 160 within 0 to 31. The default pins 164 and 165
    // give bits 4 and 5, the same ones NAND mode uses.
    if (clePin < 160 || clePin > 191 || alePin < 160 || alePin > 191)
        throw BusFault("FPGA: latch pins must be 160..191");
    m_clePin = clePin;
    m_alePin = alePin;
}

FpgaReg* FpgaModel::Find(std::uintptr_t offset) const
{
    // Low offsets are settled by the index alone; a null entry there means no register, without a
    // look in the map.
    if (offset < kIndexed) return m_index[offset];
    auto it = m_regs.find(offset);
    return it == m_regs.end() ? nullptr : const_cast<FpgaReg*>(&it->second);
}

FpgaReg& FpgaModel::At(std::uintptr_t offset)
{
    FpgaReg* r = Find(offset);
    if (!r) throw BusFault("FPGA: no register at " + HexText(offset));
    return *r;
}

FpgaReg& FpgaModel::AddReg(std::uintptr_t offset, std::string name, unsigned width)
{
    // A duplicate is refused, as reusing the entry would overwrite a register that others may
    // already point to.
    if (m_regs.count(offset)) throw BusFault("FPGA: register " + name + " already at " + HexText(offset));
    FpgaReg& r = m_regs[offset];
    r.name = std::move(name);
    r.width = width;
    if (offset < kIndexed) m_index[offset] = &r;
    return r;
}

FpgaRam* FpgaModel::RamAt(std::uintptr_t offset, unsigned width, bool write)
{
    for (auto& ram : m_rams) {
        // Tests the first byte alone; an access running past the end is caught by FpgaRam::Read or
        // Write.
        if (offset >= ram.Offset() && offset < ram.Offset() + ram.Size()) {
            if (!ram.present) throw BusFault("FPGA: this FPGA has no RAM at " + HexText(offset));
            if (width != 4 && width != 2 && width != 1) throw BusFault("FPGA RAM: bad width");
            // Runs before any byte moves, so a callback that throws leaves the RAM unchanged.
            if (ramAccess) ramAccess(offset, width, write);
            return &ram;
        }
    }
    return nullptr;
}

std::uint32_t FpgaModel::BusRead(std::uintptr_t offset, unsigned width)
{
    if (offset >= kPageBuf0) {
        // RAM accesses return from here and never enter the trace, which records register traffic
        // alone.
        if (FpgaRam* ram = RamAt(offset, width, false)) return ram->Read(offset - ram->Offset(), width);
    }
    FpgaReg* found = Find(offset);
    if (!found) throw BusFault("FPGA: read of unmapped offset " + HexText(offset));
    FpgaReg& r = *found;
    if (width != r.width)
        throw BusFault("FPGA: " + std::to_string(width * 8) + "-bit read of " + std::to_string(r.width * 8) +
                       "-bit register " + r.name);
    std::uint32_t v = r.onRead ? r.onRead(r) : r.value;
    // Applied after the hook, so an injected fault also shows on computed reads such as the gang
    // port's flags. Stuck-low wins over stuck-high.
    v = ((v | r.stuckHigh) & ~r.stuckLow) & WidthMask(width);
    if (m_tracing) m_trace.push_back({false, offset, width, v});
    return v;
}

void FpgaModel::BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width)
{
    if (offset >= kPageBuf0) {
        if (FpgaRam* ram = RamAt(offset, width, true)) {
            ram->Write(offset - ram->Offset(), value, width);
            return;
        }
    }
    FpgaReg* found = Find(offset);
    if (!found) throw BusFault("FPGA: write to unmapped offset " + HexText(offset));
    FpgaReg& r = *found;
    if (width != r.width)
        throw BusFault("FPGA: " + std::to_string(width * 8) + "-bit write of " + std::to_string(r.width * 8) +
                       "-bit register " + r.name);
    value &= WidthMask(width);
    // Recorded before the hook runs, so the trace holds the value the processor sent, even if the
    // hook throws or the write mask drops bits.
    if (m_tracing) m_trace.push_back({true, offset, width, value});
    if (r.onWrite)
        r.onWrite(r, value);
    else
        r.Store(value);
}

unsigned FpgaModel::SelectedLanes()
{
    const std::uint32_t ctrl = Numbered(4).Effective();
    const unsigned job = (Numbered(6).Effective() >> 12) & 0xF;
    // Chip enables are active low: control bits 0-3 of 0xC with a job mask of 0xF select lanes 0
    // and 1, giving 0x3. A lane missing from either register takes no cycle.
    return ~ctrl & job & 0xF;
}

bool FpgaModel::Cle()
{
    const std::uint32_t ctrl = Numbered(4).Effective();
    // NAND mode fixes CLE at control bit 4; otherwise the adapter's pin picks the bit.
    return NandMode() ? (ctrl & 0x10) != 0 : ((ctrl >> (m_clePin - 160)) & 1) != 0;
}

bool FpgaModel::Ale()
{
    const std::uint32_t ctrl = Numbered(4).Effective();
    return NandMode() ? (ctrl & 0x20) != 0 : ((ctrl >> (m_alePin - 160)) & 1) != 0;
}

std::uint16_t FpgaModel::LaneData(int lane, std::uint16_t value)
{
    const std::uint32_t sel = Numbered(7).Effective();
    // 0xFFFF gives each lane its own word from registers 0 to 3, so one gang write can send four
    // different values; 0 sends the written value to all selected lanes.
    if (sel == 0xFFFF) return static_cast<std::uint16_t>(Numbered(lane).Effective());
    if (sel != 0) throw BusFault("FPGA: bus cycle with lane-word select " + HexText(sel) + " (only 0 or 0xFFFF)");
    return value;
}

void FpgaModel::GangWrite(std::uint16_t value)
{
    // No strobe is made and no bus time passes; the value is just held for DataLinesDriven.
    if (Numbered(8).Effective() & kSetupStaticDrive) {
        m_staticData = value;
        return;
    }
    // Time moves before the strobe, so the devices see the cycle at its end.
    m_bus.AdvanceNs(portCycleNs);
    const unsigned sel = SelectedLanes();
    const bool cle = Cle(), ale = Ale();
    for (int i = 0; i < 4; ++i)
        if ((sel >> i) & 1)
            if (NandLane* d = m_lanes[static_cast<std::size_t>(i)]) d->WriteCycle(cle, ale, LaneData(i, value));
}

inline std::uint16_t FpgaModel::LaneRead(int lane)
{
    const auto i = static_cast<std::size_t>(lane);
    // The qualified call skips virtual dispatch. That is correct because m_devices holds objects
    // of exactly this type; derived lanes go through the virtual call below.
    if (NandDevice* dev = m_devices[i]) return dev->NandDevice::ReadCycle();
    NandLane* d = m_lanes[i];
    return d ? d->ReadCycle() : 0xFFFF;   // an empty socket floats high
}

std::uint16_t FpgaModel::GangRead()
{
    if (Numbered(8).Effective() & kSetupStaticDrive) return 0;   // the lines are driven, nothing strobed
    m_bus.AdvanceNs(portCycleNs);
    // The result is one mismatch flag per lane, not data: bit i is set when lane i differs from
    // what was expected. The words read go to registers 13 to 16, where unselected lanes keep
    // their old value.
    const unsigned sel = SelectedLanes();
    const bool perLane = (Numbered(26).Effective() & kModePerLaneCompare) != 0;
    const std::uint32_t hide = m_compareMaskPort->Effective();
    const std::uint32_t latch = m_comparePort->Effective();
    std::uint16_t flags = 0;
    for (int i = 0; i < 4; ++i) {
        if (!((sel >> i) & 1)) continue;
        const std::uint16_t v = LaneRead(i);
        m_numbered[13 + i]->value = v;
        const std::uint32_t expected = perLane ? m_numbered[i]->Effective() : latch;
        // Mask bits hide differences: reading 0x00C1 against 0x00C0 sets the flag with mask 0xFF00
        // but not with 0xFF01. With no lane selected the result is 0, the same as a full match.
        if ((v ^ expected) & ~hide & 0xFFFF) flags = static_cast<std::uint16_t>(flags | (1u << i));
    }
    return flags;
}

// The single port serves one socket: the lowest selected lane.
void FpgaModel::SingleWrite(std::uint16_t value)
{
    m_bus.AdvanceNs(portCycleNs);
    const unsigned sel = SelectedLanes();
    for (int i = 0; i < 4; ++i) {
        if (!((sel >> i) & 1)) continue;
        // The value goes out as written; unlike the gang port, this one ignores the lane-word
        // select and the static-drive bit.
        if (NandLane* d = m_lanes[static_cast<std::size_t>(i)]) d->WriteCycle(Cle(), Ale(), value);
        // Stops at the first selected lane even if its socket is empty; the cycle does not move on
        // to the next.
        return;
    }
}

std::uint16_t FpgaModel::SingleRead()
{
    m_bus.AdvanceNs(portCycleNs);
    const unsigned sel = SelectedLanes();
    for (int i = 0; i < 4; ++i) {
        if (!((sel >> i) & 1)) continue;
        const std::uint16_t v = LaneRead(i);
        // The read-back register is updated here as well, so it matches the latest read from
        // either port.
        Numbered(13 + i).value = v;
        return v;
    }
    // With no lane selected nothing drives the lines, so they read high and no read-back register
    // changes.
    return 0xFFFF;
}

}  // namespace sim
