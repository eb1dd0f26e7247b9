// The controller board's address map as the module finds it: the
// processor's memory controller (board type and FPGA wait states) and the
// FPGA window with its registers and data ports.
#pragma once
#include <cstdint>

#include "SimBus.h"
#include "SimHost.h"

namespace sim {

class BasicBoard : public BoardLink {
public:
    static constexpr std::uintptr_t kFpgaBase = 0xFA400000u;
    static constexpr std::uintptr_t kRegBase = kFpgaBase + 0x0100;   // register i at kRegBase + 2i
    static constexpr std::uintptr_t kPortBase = kFpgaBase + 0x8000;
    static constexpr std::size_t kFpgaSize = 0x10000;

    // boardType 1: FPGA window on chip select 3; 2: on chip select 0;
    // 0: neither (the module cannot tell the board type).
    explicit BasicBoard(int boardType = 1, int waitStates = 5);
    ~BasicBoard() override;

    SimBus& Bus() { return m_bus; }
    MemoryController& Mc() { return m_mc; }
    RamDevice& Fpga() { return m_fpga; }

    std::uintptr_t FpgaRegAddr(int index) override { return kRegBase + 2u * static_cast<unsigned>(index); }
    std::uintptr_t SinglePortAddr() override { return kPortBase + 0x0; }
    std::uintptr_t GangPortAddr() override { return kPortBase + 0x2; }
    std::uintptr_t ComparePortAddr() override { return kPortBase + 0x4; }
    std::uintptr_t AuxPortAddr() override { return kPortBase + 0x6; }
    std::uintptr_t Aux2PortAddr() override { return kPortBase + 0x8; }
    // The lane-control register shows the lanes still in the job in bits 12-15.
    void JobLanesSet(unsigned laneMask) override;

    std::uint16_t Reg(int index) { return static_cast<std::uint16_t>(m_fpga.BusRead(FpgaRegAddr(index) - kFpgaBase, 2)); }
    void SetReg(int index, std::uint16_t v) { m_fpga.BusWrite(FpgaRegAddr(index) - kFpgaBase, v, 2); }

private:
    SimBus m_bus;
    MemoryController m_mc;
    RamDevice m_fpga{kFpgaSize};
};

}  // namespace sim
