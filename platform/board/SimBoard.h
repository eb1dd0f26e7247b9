// The simulated controller board: the processor's memory controller and
// timer, the FPGA pin engine at its chip select, the mass-storage registers
// and page-RAM window at their fixed addresses, and one NAND device per
// socket. The host takes its addresses from here (BoardLink).
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <memory>

#include "FpgaEngines.h"
#include "FpgaMap.h"
#include "FpgaModel.h"
#include "NandDevice.h"
#include "SimBus.h"
#include "SimHost.h"

namespace sim {

// The free-running 16-bit timer 1 counter of the processor.
class BoardTimer : public BusDevice {
public:
    explicit BoardTimer(const SimBus& clock) : m_clock(clock) {}
    std::uint64_t tickNs = 1000;   // 1 MHz after the prescaler
    std::uint16_t Counter() const;
    // Makes the counter read value now.
    void SetCounter(std::uint16_t value);
    std::uint32_t BusRead(std::uintptr_t offset, unsigned width) override;
    void BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width) override;

private:
    const SimBus& m_clock;
    std::uint16_t m_base = 0;
    std::uint64_t m_baseNs = 0;
};

// The board's mass-storage registers: plain 32-bit registers until the
// Quickstride model hooks them (same register entries as the FPGA's).
class MassStorageRegs : public BusDevice {
public:
    MassStorageRegs();
    FpgaReg& At(std::uintptr_t offset);
    std::uint32_t BusRead(std::uintptr_t offset, unsigned width) override;
    void BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width) override;

private:
    std::map<std::uintptr_t, FpgaReg> m_regs;
};

// The processor's read window onto the Quickstride page RAM.
class QsWindow : public BusDevice {
public:
    explicit QsWindow(FpgaModel& fpga) : m_fpga(fpga) {}
    std::uint32_t BusRead(std::uintptr_t offset, unsigned width) override;
    void BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width) override;

private:
    FpgaModel& m_fpga;
};

class SimBoard : public BoardLink {
public:
    // boardType 1: FPGA window on chip select 3; 2: on chip select 0;
    // 0: neither (the module cannot tell the board type). Four sockets hold
    // the module's part.
    explicit SimBoard(int boardType = 1, int waitStates = 5);
    ~SimBoard() override;

    SimBus& Bus() { return m_bus; }
    MemoryController& Mc() { return m_mc; }
    BoardTimer& Timer() { return m_timer; }
    FpgaModel& Fpga() { return m_fpga; }
    MassStorageRegs& MassStorage() { return m_ms; }
    // The state machine and the mass-storage engine behind their registers.
    FpgaEngines& Engines() { return m_engines; }

    // Sockets: lane i holds Device(i); an empty socket floats its data lines high.
    // The devices keep their pages in one store: equal pages are held once.
    NandDevice& Device(int lane);
    bool HasDevice(int lane) const { return m_devices.at(static_cast<std::size_t>(lane)) != nullptr; }
    NandDevice& InsertDevice(int lane, const NandGeometry& g = NandGeometry::Part4G());
    void RemoveDevice(int lane);
    const NandPageStore& PageStore() const { return *m_pageStore; }

    std::uintptr_t FpgaRegAddr(int index) override { return fpga::kWindowBase + fpga::RegOffset(index); }
    std::uintptr_t SinglePortAddr() override { return fpga::kWindowBase + fpga::kSinglePort; }
    std::uintptr_t GangPortAddr() override { return fpga::kWindowBase + fpga::kGangPort; }
    std::uintptr_t ComparePortAddr() override { return fpga::kWindowBase + fpga::kComparePort; }
    std::uintptr_t AuxPortAddr() override { return fpga::kWindowBase + fpga::kAuxPort; }
    std::uintptr_t Aux2PortAddr() override { return fpga::kWindowBase + fpga::kCompareMaskPort; }
    // The lane-control register shows the lanes still in the job in bits 12-15.
    void JobLanesSet(unsigned laneMask) override;

    // Register contents as the FPGA holds them (no bus access).
    std::uint32_t Reg(int index) { return m_fpga.Numbered(index).value; }
    void SetReg(int index, std::uint32_t v) { m_fpga.Numbered(index).value = v; }

private:
    SimBus m_bus;
    MemoryController m_mc;
    BoardTimer m_timer{m_bus};
    FpgaModel m_fpga{m_bus};
    MassStorageRegs m_ms;
    QsWindow m_qsWindow{m_fpga};
    FpgaEngines m_engines{m_bus, m_fpga, m_ms};
    std::shared_ptr<NandPageStore> m_pageStore = std::make_shared<NandPageStore>();
    std::array<std::unique_ptr<NandDevice>, 4> m_devices;
};

}  // namespace sim
