// Engine tests on the simulated programmer: a board with four sockets, the
// host bound to it and the service object registered, and the engine built
// by the part's factory (or from adjusted copies of the part's records).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DeviceDefs.h"
#include "LM_Phapi.h"
#include "OseSim.h"
#include "SimBoard.h"
#include "SimHost.h"
#include "TOS_TC58NVG2S0FTA00_TSOP-48_K412.h"
#include "TestScheme.h"
#include "stdnand.h"

namespace enginetest {

// Records every write cycle a socket receives and forwards all cycles to
// the device behind it (or, without one, reads as an idle ready bus).
class RecordingLane : public sim::NandLane {
public:
    struct Cycle {
        bool cle;
        bool ale;
        std::uint16_t value;
    };
    explicit RecordingLane(sim::NandLane* inner = nullptr) : m_inner(inner) {}
    void WriteCycle(bool cle, bool ale, std::uint16_t value) override;
    std::uint16_t ReadCycle() override;
    std::vector<Cycle> cycles;
    // The address bytes that followed the last command cycle cmd.
    std::vector<std::uint8_t> AddressAfter(std::uint8_t cmd) const;

private:
    sim::NandLane* m_inner;
};

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The part's engine from its factory, bound to the host.
    StdNand& CreateDefault();
    // An engine from copies of the records the test may change first.
    StdNand& CreateCustom();
    // Initialize with the settings given so far.
    void Initialize() { engine->Initialize(); }
    void PowerUp()
    {
        engine->Initialize();
        engine->PowerUp();
    }
    void Destroy();
    // Devices and engine geometry of `blocks` blocks (scans stay short).
    void UseSmallDevices(std::uint32_t blocks);
    // A test part of another shape in every socket; the engine's records
    // (parms, nand, sectors) become that part's, for CreateCustom.
    sim::DeviceDef UseTestDevice(const sim::DeviceShape& shape);

    // Runs fn and returns the error the host raised (fails the test if none).
    sim::HostError ExpectError(const std::function<void()>& fn);
    bool LogHas(const std::string& line) const;
    int LogCount(const std::string& prefix) const;
    sim::NandDevice& Dev(int lane) { return board.Device(lane); }
    // Device row of block b, page p of this geometry.
    std::uint32_t Row(std::uint32_t b, std::uint32_t p) const { return b * nand.dwPagesPerBlk + p; }

    sim::SimBoard board;
    sim::SimHost host;
    DEVPARMS parms = TC58NVG2S0FTA00_DevParms;
    StdNandParamsPins nand = TC58NVG2S0FTA00_NandParams;
    DEVSECTORS customSectors = TC58NVG2S0FTA00_DevSectors;
    StdNand* engine = nullptr;
    DEVPARMS savedParms = TC58NVG2S0FTA00_DevParms;
};

}  // namespace enginetest
