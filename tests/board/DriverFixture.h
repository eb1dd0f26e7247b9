// A pin-engine driver on the simulated board, with the few engine-style
// sequences (command, address, status poll) the board tests need.
#pragma once
#include <string>
#include <vector>

#include "NANDAPI.h"
#include "SimBoard.h"
#include "TestSupport.h"

namespace boardtest {

// A socket that records the cycles it gets and answers reads from a script.
class ScriptLane : public sim::NandLane {
public:
    struct Cycle {
        bool cle, ale;
        std::uint16_t value;
        bool operator==(const Cycle&) const = default;
    };
    void WriteCycle(bool cle, bool ale, std::uint16_t v) override { cycles.push_back({cle, ale, v}); }
    std::uint16_t ReadCycle() override
    {
        ++readCount;
        if (next < answers.size()) return answers[next++];
        return 0xFFFF;
    }
    std::vector<Cycle> cycles;
    std::vector<std::uint16_t> answers;
    std::size_t next = 0;
    unsigned readCount = 0;
};

class DriverTest : public testsupport::FrameTest {
protected:
    void TearDown() override
    {
        if (api) api->DeleteObj();
        api = nullptr;
        FrameTest::TearDown();
    }

    // A driver initialised on the given FPGA (the self-tests run on a speed-up one).
    NANDHardwareAPI& Make(std::uint16_t version = 0x0008, std::uint8_t revision = 0, bool nandMode = true)
    {
        board.Fpga().SetVersion(version, revision);
        api = NANDHardwareAPI::CreateObj();
        EXPECT_EQ(api->Initialize(&host, nandMode), 0);
        return *api;
    }
    NANDHardwareAPI& MakeNand()
    {
        Make();
        api->InitPins(PIN_CE, PIN_NAND_WE, PIN_NAND_OE, PIN_NAND_ALE, PIN_NAND_CLE);
        return *api;
    }
    // The engine's order at power-up on a speed-up FPGA: the FPGA defaults,
    // the part's bus parameters for the state machine, the pins.
    void SetUpForPart(NANDHardwareAPI::NAND_API_PARMS p)
    {
        api->SetFPGADefaults();
        api->SM_InitNandParameters(&p);
        api->InitPins(PIN_CE, PIN_NAND_WE, PIN_NAND_OE, PIN_NAND_ALE, PIN_NAND_CLE);
    }
    // The same, then chip enable low and the lanes selected for the state machine.
    void PowerUpForSm(NANDHardwareAPI::NAND_API_PARMS p)
    {
        SetUpForPart(p);
        api->PinSet(PIN_CE, PIN_LEVEL_LOW);
        api->SM_Clear();
        api->SM_SetSwitchMask(2, 1);
    }

    hw::Reg16 MaskPort() { return hw::Reg16(board.Aux2PortAddr()); }
    void Cmd(std::uint8_t c)
    {
        api->SetCLE(true);
        api->m_pGangPort = c;
        api->SetCLE(false);
    }
    void AddrAll(std::uint8_t a)
    {
        unsigned short w[4] = {a, a, a, a};
        api->AddrWriteSet(w);
    }
    // Column 0 and the row of block/page, 2 + 3 cycles, the same on every lane.
    void PageAddr(std::uint32_t block, std::uint32_t page, std::uint32_t col = 0)
    {
        const std::uint32_t row = block * 64 + page;
        AddrAll(static_cast<std::uint8_t>(col));
        AddrAll(static_cast<std::uint8_t>(col >> 8));
        AddrAll(static_cast<std::uint8_t>(row));
        AddrAll(static_cast<std::uint8_t>(row >> 8));
        AddrAll(static_cast<std::uint8_t>(row >> 16));
    }
    // Status polls until every selected lane shows ready; answers the polls
    // used, or -1 when the limit ran out.
    int WaitReady(int limit)
    {
        api->m_pComparePort = 0x40;
        MaskPort() = static_cast<std::uint16_t>(~0x40);
        Cmd(0x70);
        for (int i = 1; i <= limit; ++i)
            if (api->m_pGangPort.Read() == 0) return i;
        return -1;
    }
    // Lanes whose status differs from ready-and-passed.
    unsigned StatusFailMask()
    {
        Cmd(0x70);
        api->m_pComparePort = 0xC0;
        MaskPort() = 0xFF00;
        return api->m_pGangPort.Read();
    }

    NANDHardwareAPI* api = nullptr;
};

}  // namespace boardtest
