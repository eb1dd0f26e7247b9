#include "EngineFixture.h"

#include <algorithm>

#include "TestSupport.h"

namespace enginetest {

void RecordingLane::WriteCycle(bool cle, bool ale, std::uint16_t value)
{
    cycles.push_back({cle, ale, value});
    if (m_inner) m_inner->WriteCycle(cle, ale, value);
}

std::uint16_t RecordingLane::ReadCycle()
{
    return m_inner ? m_inner->ReadCycle() : 0xFFFF;
}

std::vector<std::uint8_t> RecordingLane::AddressAfter(std::uint8_t cmd) const
{
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = cycles.size(); i-- > 0;) {
        if (cycles[i].cle && static_cast<std::uint8_t>(cycles[i].value) == cmd) {
            for (std::size_t k = i + 1; k < cycles.size() && cycles[k].ale; ++k)
                bytes.push_back(static_cast<std::uint8_t>(cycles[k].value));
            break;
        }
    }
    return bytes;
}

void EngineTest::SetUp()
{
    LM_Phapi::ResetForTest();
    ose_sim::ConsoleClear();
    ResetTestScheme();
    bDisable_QS = false;
    host.AttachBoard(&board);
    host.SetSocketsInJob(0xF);
    LM_Phapi::LMRegisterAPI(&host);
    host.SetSetting("Bad block handling type", 1);
}

void EngineTest::TearDown()
{
    Destroy();
    TC58NVG2S0FTA00_DevParms = savedParms;
    EXPECT_EQ(host.AllocationsOutstanding(), 0u) << "host memory left behind";
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0) << "pool blocks left behind";
    LM_Phapi::ResetForTest();
}

StdNand& EngineTest::CreateDefault()
{
    HXAlgorithm* alg = AlgoCreate();
    EXPECT_NE(alg, nullptr);
    alg->ProgApiPtrSet(&host);
    engine = dynamic_cast<StdNand*>(alg);
    EXPECT_NE(engine, nullptr);
    return *engine;
}

StdNand& EngineTest::CreateCustom()
{
    engine = StdNand::CreateObj(&parms, &TC58NVG2S0FTA00_DevPins, &customSectors, &nand, 0, 0,
                                0, 0, 0, false);
    engine->ProgApiPtrSet(&host);
    return *engine;
}

void EngineTest::UseSmallDevices(std::uint32_t blocks)
{
    nand.dwBlocks = blocks;
    nand.dwImgBlocks = blocks;
    sim::NandGeometry g = sim::NandGeometry::Part4G();
    g.blocks = blocks;
    for (int lane = 0; lane < 4; ++lane) board.InsertDevice(lane, g);
}

sim::DeviceDef EngineTest::UseTestDevice(const sim::DeviceShape& shape)
{
    sim::DeviceDef def = sim::TestDevice(shape);
    parms = def.parms;
    nand = def.nand;
    customSectors = def.sectors;
    for (int lane = 0; lane < 4; ++lane) board.InsertDevice(lane, def.geometry).id = def.idBytes;
    return def;
}

void EngineTest::Destroy()
{
    if (engine) HXAlgorithm::AlgorithmDestruct(engine->HostInterface());
    engine = nullptr;
}

sim::HostError EngineTest::ExpectError(const std::function<void()>& fn) { return testsupport::HostErrorOf(fn); }

bool EngineTest::LogHas(const std::string& line) const
{
    const auto& log = host.JobLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

int EngineTest::LogCount(const std::string& prefix) const
{
    int n = 0;
    for (const auto& l : host.JobLog())
        if (l.rfind(prefix, 0) == 0) ++n;
    return n;
}

}  // namespace enginetest
