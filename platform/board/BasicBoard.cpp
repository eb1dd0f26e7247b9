/*
 * Builds the board's address map: the memory controller and the FPGA go on the bus, the board type
 * picks the FPGA's chip select, and all four lanes start in the job.
 */
#include "BasicBoard.h"

namespace sim {

BasicBoard::BasicBoard(int boardType, int waitStates)
{
    m_bus.Map(m_bus.immr, MemoryController::kSize, &m_mc, "memory controller");
    m_bus.Map(kFpgaBase, kFpgaSize, &m_fpga, "FPGA");
    const std::uint32_t orWs = 0xFFFF0000u | (static_cast<std::uint32_t>(waitStates & 0xF) << 4);
    if (boardType == 1) {
        m_mc.br[3] = kFpgaBase | 1;
        m_mc.orr[3] = orWs;
        m_mc.br[0] = 0xFE000001u;
    } else if (boardType == 2) {
        m_mc.br[0] = kFpgaBase | 1;
        m_mc.orr[0] = orWs;
        m_mc.br[3] = 0xF0000001u;
    } else {
        m_mc.br[0] = 0xFE000001u;
        m_mc.br[3] = 0xF0000001u;
    }
    JobLanesSet(0xF);
}

BasicBoard::~BasicBoard() = default;

void BasicBoard::JobLanesSet(unsigned laneMask)
{
    std::uint16_t r6 = Reg(6);
    // The low twelve bits stay as they were; a mask of 0x5 on 0xF123 gives 0x5123.
    r6 = static_cast<std::uint16_t>((r6 & 0x0FFF) | ((laneMask & 0xF) << 12));
    SetReg(6, r6);
}

}  // namespace sim
