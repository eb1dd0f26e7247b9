// The speed-up part of the pin engine put together on the FPGA model: the
// page state machine and, on the Quickstride FPGA, the board's mass-storage
// engine, over the model's block RAM and lanes.
#pragma once
#include <cstdint>
#include <memory>

#include "FpgaBram.h"
#include "FpgaModel.h"
#include "FpgaStateMachine.h"
#include "MassStorageEngine.h"
#include "SimBus.h"

namespace sim {

// The state machine's view of the FPGA model's lanes.
class FpgaLanes : public SmLanes {
public:
    explicit FpgaLanes(FpgaModel& fpga) : m_fpga(fpga) {}
    unsigned SelectedLanes() override { return m_fpga.SelectedLanes(); }
    void Command(unsigned lane, std::uint8_t cmd) override;
    void Address(unsigned lane, std::uint8_t cycle) override;
    void DataIn(unsigned lane, std::uint16_t value) override;
    std::uint16_t DataOut(unsigned lane) override;
    void DataInBurst(unsigned lane, const std::uint16_t* src, std::size_t n) override;
    void DataOutBurst(unsigned lane, std::uint16_t* dst, std::size_t n) override;
    bool Ready(unsigned lane) override;
    std::uint64_t ReadyAtNs(unsigned lane) override;
    std::uint16_t CompareIgnoreMask() override;

private:
    NandDevice* Device(unsigned lane);   // null: empty, or not a NAND device model
    FpgaModel& m_fpga;
};

class FpgaEngines {
public:
    FpgaEngines(SimBus& bus, FpgaModel& fpga, MassStorageRegs& msRegs);
    FpgaEngines(const FpgaEngines&) = delete;
    FpgaEngines& operator=(const FpgaEngines&) = delete;

    // Runs both engines up to the bus time.
    void Advance();
    // What the FPGA model asks before it serves a processor access to its
    // block RAM (offset from B).
    void RamAccess(std::uintptr_t offB, unsigned width, bool write);

    FpgaBram& Bram() { return m_bram; }
    FpgaStateMachine& Sm() { return m_sm; }
    MassStorageEngine& Ms() { return m_ms; }

private:
    FpgaBram m_bram;
    FpgaLanes m_lanes;
    FpgaStateMachine m_sm;
    MassStorageEngine m_ms;
};

}  // namespace sim
