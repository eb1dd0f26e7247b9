/*
 * Joins the state machine and the mass-storage engine to one block RAM view and passes the state
 * machine's lane cycles on to the FPGA model's sockets. Before the processor touches block RAM,
 * RamAccess brings both engines up to the bus time and then lets the RAM view refuse the access.
 */
#include "FpgaEngines.h"

#include <algorithm>

#include "NandDevice.h"

namespace sim {

void FpgaLanes::Command(unsigned lane, std::uint8_t cmd)
{
    // A command cycle to an empty socket is dropped without an error, as address and data cycles
    // are.
    if (NandLane* d = m_fpga.Lane(static_cast<int>(lane))) d->WriteCycle(true, false, cmd);
}

void FpgaLanes::Address(unsigned lane, std::uint8_t cycle)
{
    if (NandLane* d = m_fpga.Lane(static_cast<int>(lane))) d->WriteCycle(false, true, cycle);
}

void FpgaLanes::DataIn(unsigned lane, std::uint16_t value)
{
    if (NandLane* d = m_fpga.Lane(static_cast<int>(lane))) d->WriteCycle(false, false, value);
}

std::uint16_t FpgaLanes::DataOut(unsigned lane)
{
    NandLane* d = m_fpga.Lane(static_cast<int>(lane));
    return d ? d->ReadCycle() : 0xFFFF;   // an empty socket floats high
}

void FpgaLanes::DataInBurst(unsigned lane, const std::uint16_t* src, std::size_t n)
{
    if (NandLane* d = m_fpga.Lane(static_cast<int>(lane))) d->WriteBurst(src, n);
}

void FpgaLanes::DataOutBurst(unsigned lane, std::uint16_t* dst, std::size_t n)
{
    if (NandLane* d = m_fpga.Lane(static_cast<int>(lane)))
        d->ReadBurst(dst, n);
    else
        std::fill(dst, dst + n, std::uint16_t{0xFFFF});
}

NandDevice* FpgaLanes::Device(unsigned lane)
{
    NandLane* l = m_fpga.Lane(static_cast<int>(lane));
    if (!l) return nullptr;
    NandDevice* d = m_fpga.LaneDevice(static_cast<int>(lane));
    // LaneDevice knows exact NandDevice objects alone; the cast also finds classes derived from
    // it, so their busy time counts too.
    return d ? d : dynamic_cast<NandDevice*>(l);
}

bool FpgaLanes::Ready(unsigned lane)
{
    // The ready/busy line; a lane that is not a NAND device model never holds it low.
    NandDevice* d = Device(lane);
    return !d || !d->Busy();
}

std::uint64_t FpgaLanes::ReadyAtNs(unsigned lane)
{
    NandDevice* d = Device(lane);
    // Zero means ready since the start, which agrees with Ready answering true for such a lane.
    return d ? d->ReadyAtNs() : 0;
}

std::uint16_t FpgaLanes::CompareIgnoreMask()
{
    return static_cast<std::uint16_t>(m_fpga.At(fpga::kCompareMaskPort).Effective());
}

// The engines take references to m_bram and m_lanes, so those two members must stay declared ahead
// of them.
FpgaEngines::FpgaEngines(SimBus& bus, FpgaModel& fpga, MassStorageRegs& msRegs)
    : m_bram(fpga), m_lanes(fpga), m_sm(bus, fpga, m_bram, m_lanes), m_ms(bus, fpga, msRegs, m_bram)
{
    m_sm.Install();
    m_ms.Install();
}

void FpgaEngines::Advance()
{
    m_sm.Advance();
    m_ms.Advance();
}

void FpgaEngines::RamAccess(std::uintptr_t offB, unsigned width, bool write)
{
    // Most accesses (the self-tests, page copies between transfers) find
    // both engines idle.
    if (!m_sm.Running() && !m_ms.Busy()) return;
    // The engines catch up first, so the access is judged by the ranges in force now and not by
    // those of their last step.
    Advance();
    m_bram.CheckProcessorAccess(offB, width, write);
}

}  // namespace sim
