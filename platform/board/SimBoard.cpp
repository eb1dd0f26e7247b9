/*
 * Assembles the board: the constructor maps five devices on the bus, presets the chip-select
 * registers for the board type and fills four sockets. Bus accesses then arrive at a device's
 * BusRead or BusWrite with an offset into its mapping, and an access the device does not model
 * throws BusFault. The timer has no state that ticks; it computes its count from the bus clock.
 */
#include "SimBoard.h"

#include <string>

namespace sim {

std::uint16_t BoardTimer::Counter() const
{
    // The cast makes the count wrap at 16 bits: from base 65535, 2500 ns at 1000 ns a tick add 2,
    // and 65537 reads as 1.
    return static_cast<std::uint16_t>(m_base + (m_clock.NowNs() - m_baseNs) / tickNs);
}

void BoardTimer::SetCounter(std::uint16_t value)
{
    m_base = value;
    m_baseNs = m_clock.NowNs();
}

std::uint32_t BoardTimer::BusRead(std::uintptr_t offset, unsigned width)
{
    if (offset != 0 || width != 2) throw BusFault("timer: only the 16-bit counter is modelled");
    // The bus charges its access time before this runs, so a loop that only polls the counter
    // still sees it advance.
    return Counter();
}

void BoardTimer::BusWrite(std::uintptr_t, std::uint32_t, unsigned)
{
    throw BusFault("timer: the module must not write the free-running counter");
}

MassStorageRegs::MassStorageRegs()
{
    for (auto [off, name] : {std::pair{board::kMsCtrl, "mass-storage control"},
                             std::pair{board::kMsLen1, "mass-storage length 1"},
                             std::pair{board::kMsLen2, "mass-storage length 2"}}) {
        FpgaReg& r = m_regs[off];
        r.name = name;
        r.width = 4;
    }
}

FpgaReg& MassStorageRegs::At(std::uintptr_t offset)
{
    auto it = m_regs.find(offset);
    if (it == m_regs.end()) throw BusFault("mass storage: no register at offset " + std::to_string(offset));
    return it->second;
}

std::uint32_t MassStorageRegs::BusRead(std::uintptr_t offset, unsigned width)
{
    FpgaReg& r = At(offset);
    if (width != 4) throw BusFault("mass storage: registers are 32-bit");
    const std::uint32_t v = r.onRead ? r.onRead(r) : r.value;
    // The stuck bits change only what the reader sees, and stuck low wins: value 0x5 with
    // stuckHigh 0x2 and stuckLow 0x1 reads as 0x6.
    return (v | r.stuckHigh) & ~r.stuckLow;
}

void MassStorageRegs::BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width)
{
    FpgaReg& r = At(offset);
    if (width != 4) throw BusFault("mass storage: registers are 32-bit");
    // A write hook replaces the store, so it must keep the value itself if later reads are to
    // return it.
    if (r.onWrite)
        r.onWrite(r, value);
    else
        r.Store(value);
}

std::uint32_t QsWindow::BusRead(std::uintptr_t offset, unsigned width)
{
    FpgaRam& ram = m_fpga.Ram(FpgaRamId::QsPageRam);
    if (!ram.present) throw BusFault("Quickstride window: this FPGA has no page RAM");
    if (width != 4 || (offset & 3)) throw BusFault("Quickstride window: aligned 32-bit reads only");
    return ram.Read(offset, 4);
}

void QsWindow::BusWrite(std::uintptr_t, std::uint32_t, unsigned)
{
    throw BusFault("Quickstride window: read only");
}

SimBoard::SimBoard(int boardType, int waitStates)
{
    m_bus.immr = board::kImmr;
    // The mapping ends at 0x140, just past the last option register.
    m_bus.Map(m_bus.immr, 0x140, &m_mc, "memory controller");
    m_bus.Map(board::kTimer1Counter, 2, &m_timer, "timer 1 counter");
    m_bus.Map(fpga::kWindowBase, fpga::kWindowSize, &m_fpga, "FPGA");
    m_bus.Map(board::kMassStorageBase, board::kMassStorageSize, &m_ms, "mass storage");
    m_bus.Map(board::kQsWindow, fpga::kQsPageRamSize, &m_qsWindow, "Quickstride window");

    // Wait states go into bits 4-7: 5 gives 0xFFFF0050. Only the low four bits of the argument
    // count.
    const std::uint32_t orWs = 0xFFFF0000u | (static_cast<std::uint32_t>(waitStates & 0xF) << 4);
    if (boardType == 1) {
        m_mc.br[3] = fpga::kWindowBase | 1;
        m_mc.orr[3] = orWs;
        m_mc.br[0] = 0xFE000001u;
    } else if (boardType == 2) {
        m_mc.br[0] = fpga::kWindowBase | 1;
        m_mc.orr[0] = orWs;
        m_mc.br[3] = 0xF0000001u;
    } else {
        m_mc.br[0] = 0xFE000001u;
        m_mc.br[3] = 0xF0000001u;
    }
    m_fpga.ramAccess = [this](std::uintptr_t off, unsigned width, bool write) { m_engines.RamAccess(off, width, write); };
    for (int i = 0; i < 4; ++i) InsertDevice(i);
    // Chip enables high (no socket selected) until the module drives them.
    m_fpga.Numbered(4).value = 0xF;
    JobLanesSet(0xF);
}

SimBoard::~SimBoard() = default;

NandDevice& SimBoard::Device(int lane)
{
    // Lanes run opposite to socket numbers: lane 0 is socket 4, lane 3 is socket 1. A lane outside
    // 0 to 3 makes at() throw std::out_of_range, not BusFault.
    auto& d = m_devices.at(static_cast<std::size_t>(lane));
    if (!d) throw BusFault("board: socket " + std::to_string(4 - lane) + " is empty");
    return *d;
}

NandDevice& SimBoard::InsertDevice(int lane, const NandGeometry& g)
{
    auto& d = m_devices.at(static_cast<std::size_t>(lane));
    // Destroys the device that was in the socket, so references to it from earlier calls become
    // invalid.
    d = std::make_unique<NandDevice>(m_bus, g, m_pageStore);
    m_fpga.AttachLane(lane, d.get());
    return *d;
}

void SimBoard::RemoveDevice(int lane)
{
    // Detach first, so the FPGA never holds a pointer to a destroyed device.
    m_fpga.AttachLane(lane, nullptr);
    m_devices.at(static_cast<std::size_t>(lane)).reset();
}

void SimBoard::JobLanesSet(unsigned laneMask)
{
    FpgaReg& r6 = m_fpga.Numbered(6);
    // Replaces bits 12-15 and keeps the twelve below: mask 0x5 turns 0xFABC into 0x5ABC. The value
    // is set directly, so no write hook runs.
    r6.value = (r6.value & 0x0FFF) | ((laneMask & 0xF) << 12);
}

}  // namespace sim
