// Bulk transfers of the board models: a burst must answer exactly what the
// same number of single cycles answers, faults and contract checks included.
// Each case runs one device by single cycles and a twin by bursts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DriverFixture.h"
#include "FpgaBram.h"
#include "FpgaModel.h"
#include "NANDAPI.h"
#include "NandDevice.h"
#include "TestSupport.h"

namespace {

using sim::NandContractError;
using sim::NandDevice;
using sim::NandGeometry;

class Twin {
public:
    explicit Twin(NandGeometry g) : a(bus, g), b(bus, g) {}
    // Read set-up of row from column col on both devices, then the busy time.
    void StartRead(std::uint32_t row, std::uint32_t col)
    {
        for (NandDevice* d : {&a, &b}) {
            d->WriteCycle(true, false, 0x00);
            const NandGeometry& g = d->Geometry();
            for (unsigned i = 0; i < g.ColCycles(); ++i) d->WriteCycle(false, true, static_cast<std::uint8_t>(col >> (8 * i)));
            for (unsigned i = 0; i < g.rowCycles; ++i) d->WriteCycle(false, true, static_cast<std::uint8_t>(row >> (8 * i)));
            if (!g.smallPage) d->WriteCycle(true, false, 0x30);
        }
    }
    void Settle() { bus.AdvanceNs(10'000'000); }
    sim::SimBus bus;
    NandDevice a, b;
};

struct ReadCase {
    const char* name;
    NandGeometry geo;
    bool programmed;      // the row holds a pattern, else it is erased
    bool readFlip;        // a flip that only reads show, upper bits included
    std::uint32_t col;    // first column
};

class BurstRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(BurstRead, MatchesSingleCycles)
{
    const ReadCase& c = GetParam();
    Twin t(c.geo);
    const std::uint32_t row = 3 * c.geo.pagesPerBlock + 1;
    const std::uint32_t words = c.geo.PageWords();
    const std::uint16_t full = c.geo.busWidth == 8 ? 0xFF : 0xFFFF;
    for (NandDevice* d : {&t.a, &t.b}) {
        if (c.programmed)
            for (std::uint32_t i = 0; i < words; ++i) d->SetWord(row, i, static_cast<std::uint16_t>((i * 37 + 5) & full));
        if (c.readFlip) d->FlipOnRead(row, c.col + 2, 0x8101, 1);
    }
    t.StartRead(row, c.col);
    t.Settle();
    std::vector<std::uint16_t> single, burst(words - c.col);
    for (std::uint32_t i = c.col; i < words; ++i) single.push_back(t.a.ReadCycle());
    // Uneven pieces, so the bursts start at odd columns too.
    std::size_t at = 0;
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
        t.b.ReadBurst(burst.data() + at, piece);
        at += piece;
    }
    t.b.ReadBurst(burst.data() + at, burst.size() - at);
    EXPECT_EQ(burst, single);
    // What the lines show, worked out here: an 8-bit part floats the upper lines high.
    const std::uint16_t upper = c.geo.busWidth == 8 ? 0xFF00 : 0;
    for (std::uint32_t i = c.col; i < words; ++i) {
        std::uint16_t w = c.programmed ? static_cast<std::uint16_t>((i * 37 + 5) & full) : full;
        if (c.readFlip && i == c.col + 2) w = static_cast<std::uint16_t>(w ^ 0x8101);
        ASSERT_EQ(burst[i - c.col], static_cast<std::uint16_t>(upper | (w & full))) << "column " << i;
    }
    // Both are at the page end now: one more cycle is past it.
    EXPECT_THROW(t.a.ReadCycle(), NandContractError);
    std::uint16_t one = 0;
    EXPECT_THROW(t.b.ReadBurst(&one, 1), NandContractError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BurstRead,
    ::testing::Values(ReadCase{"Erased8", NandGeometry::Part4G(), false, false, 0},
                      ReadCase{"ErasedWithFlip8", NandGeometry::Part4G(), false, true, 10},
                      ReadCase{"Programmed8", NandGeometry::Part4G(), true, false, 0},
                      ReadCase{"ProgrammedWithFlip8", NandGeometry::Part4G(), true, true, 4095},
                      ReadCase{"SmallPage", NandGeometry::SmallPage512(), true, false, 0},
                      ReadCase{"Programmed16", [] {
                                   NandGeometry g = NandGeometry::LargePage2K();
                                   g.busWidth = 16;
                                   return g;
                               }(), true, true, 5}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

TEST(Burst, ReadPastThePageEndDeliversUpToItThenFails)
{
    Twin t(NandGeometry::Part4G());
    t.a.SetWord(9, 4318, 0x12);
    t.StartRead(9, 4316);
    t.Settle();
    std::vector<std::uint16_t> got(8, 0);
    EXPECT_THROW(t.a.ReadBurst(got.data(), got.size()), NandContractError);
    EXPECT_EQ(got, (std::vector<std::uint16_t>{0xFFFF, 0xFFFF, 0xFF12, 0xFFFF, 0, 0, 0, 0}));
}

TEST(Burst, ReadWhileBusyFailsAndAHungDeviceFloatsHigh)
{
    Twin t(NandGeometry::Part4G());
    t.a.SetWord(4, 0, 0x00);
    t.StartRead(4, 0);
    std::uint16_t w[4] = {};
    EXPECT_THROW(t.a.ReadBurst(w, 4), NandContractError);   // still busy with the read
    t.b.SetStuckBusy(true);
    t.Settle();
    t.b.ReadBurst(w, 4);
    for (std::uint16_t v : w) EXPECT_EQ(v, 0xFFFF);
}

TEST(Burst, WriteMatchesSingleCyclesAndKeepsTheContract)
{
    Twin t(NandGeometry::Part4G());
    std::vector<std::uint16_t> data(4320);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint16_t>(0xA500 | ((i * 11) & 0xFF));
    data[7] = 0xFF;   // left alone
    for (NandDevice* d : {&t.a, &t.b}) {
        d->WriteCycle(true, false, 0x80);
        for (std::uint8_t a : {0, 0, 2, 0, 0}) d->WriteCycle(false, true, a);
    }
    for (std::uint16_t v : data) t.a.WriteCycle(false, false, v);
    t.b.WriteBurst(data.data(), 100);
    t.b.WriteBurst(data.data() + 100, data.size() - 100);
    // The register is full: neither takes another data cycle.
    EXPECT_THROW(t.a.WriteCycle(false, false, 0), NandContractError);
    EXPECT_THROW(t.b.WriteBurst(data.data(), 1), NandContractError);
    t.a.WriteCycle(true, false, 0x10);
    t.b.WriteCycle(true, false, 0x10);
    EXPECT_EQ(t.a.Page(2), t.b.Page(2));
    EXPECT_EQ(t.b.Word(2, 0), 0x00);   // the upper data lines do not reach an 8-bit part
    EXPECT_EQ(t.b.Word(2, 1), 11);
    EXPECT_EQ(t.b.Word(2, 7), 0xFF);
}

// A socket that only knows single cycles gets the bursts as loops of them.
class CountingLane : public sim::NandLane {
public:
    void WriteCycle(bool cle, bool ale, std::uint16_t v) override { writes.push_back({cle, ale, v}); }
    std::uint16_t ReadCycle() override { return static_cast<std::uint16_t>(next++); }
    struct W {
        bool cle, ale;
        std::uint16_t v;
    };
    std::vector<W> writes;
    unsigned next = 0x40;
};

TEST(Burst, PlainLanesGetSingleCycles)
{
    CountingLane lane;
    std::uint16_t got[3] = {};
    lane.ReadBurst(got, 3);
    EXPECT_EQ(got[0], 0x40);
    EXPECT_EQ(got[2], 0x42);
    const std::uint16_t out[2] = {0x1234, 0x55};
    lane.WriteBurst(out, 2);
    ASSERT_EQ(lane.writes.size(), 2u);
    EXPECT_FALSE(lane.writes[0].cle || lane.writes[0].ale);
    EXPECT_EQ(lane.writes[1].v, 0x55);
}

TEST(Burst, RamBytesInBulkKeepStuckCells)
{
    sim::FpgaRam bulk(0, 64), bytewise(0, 64);
    for (sim::FpgaRam* r : {&bulk, &bytewise}) r->InjectFault(2, 0x00000001u, 0x80000000u);
    std::vector<std::uint8_t> src(21);
    for (std::size_t i = 0; i < src.size(); ++i) src[i] = static_cast<std::uint8_t>(0xC0 + i);
    bulk.WriteBytes(3, src.data(), src.size());
    for (std::size_t i = 0; i < src.size(); ++i) bytewise.Write(3 + i, src[i], 1);
    std::vector<std::uint8_t> a(64), b(64);
    bulk.ReadBytes(0, 64, a.data());
    bytewise.ReadBytes(0, 64, b.data());
    EXPECT_EQ(a, b);
    EXPECT_EQ(bulk.Word(2), ((0xC5C6C7C8u | 1u) & ~0x80000000u));
    EXPECT_THROW(bulk.WriteBytes(60, src.data(), 5), sim::BusFault);
    EXPECT_THROW(bulk.ReadBytes(65, 0, a.data()), sim::BusFault);
}

TEST(Burst, EngineBulkDeclinesWhereAByteWouldFault)
{
    sim::SimBus bus;
    sim::FpgaModel fpga(bus);
    fpga.SetVersion(0xF110, 5);
    sim::FpgaBram bram(fpga);
    std::uint8_t buf[16] = {};
    using namespace sim::fpga;
    EXPECT_TRUE(bram.EngineBytes(kPageBuf0 + 8, 16, buf));
    // Past buffer 0 into the address RAM is two RAMs: byte by byte decides.
    EXPECT_FALSE(bram.EngineBytes(kPageBuf0 + kPageBuf0Size - 8, 16, buf));
    EXPECT_FALSE(bram.EngineBytes(kQsPageRam, 16, buf));   // no page RAM on this FPGA
    EXPECT_FALSE(bram.EngineSetBytes(kQsPageRam, buf, 16));
    fpga.SetVersion(0xF112, 3);
    bram.SetPendingLoad(sim::FpgaBram::PageRamRanges(0x100, 0x200));
    EXPECT_FALSE(bram.EngineBytes(kQsPageRam + 0x2F8, 16, buf));
    EXPECT_THROW(bram.EngineByte(kQsPageRam + 0x2FF), sim::BusFault);
    EXPECT_TRUE(bram.EngineBytes(kQsPageRam + 0x300, 16, buf));
}

// A socket that forwards single cycles to a device: the state machine
// reaches it cycle by cycle, the bare device in bursts.
class ForwardingLane : public sim::NandLane {
public:
    explicit ForwardingLane(sim::NandLane& d) : m_d(d) {}
    void WriteCycle(bool cle, bool ale, std::uint16_t v) override { m_d.WriteCycle(cle, ale, v); }
    std::uint16_t ReadCycle() override { return m_d.ReadCycle(); }

private:
    sim::NandLane& m_d;
};

class BurstSmTest : public boardtest::DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        Make(0xF111, 6);
        PowerUpForSm({kPage, 5, 8, 2, true, 0});
    }
    // Compares row on every lane against d; the failing-lane byte.
    unsigned Compare(std::uint32_t row, std::vector<std::uint8_t>& d)
    {
        std::vector<unsigned long> w(5, 0);
        for (unsigned s = 0; s < 4; ++s)
            for (unsigned c = 0; c < 3; ++c) w[2 + c] |= static_cast<unsigned long>((row >> (8 * c)) & 0xFF) << (8 * s);
        api->SM_SetNandAddr(w.data(), false);
        api->CopyData2BRAM(d.data(), false, kPage);
        api->SM_DataCompareBuff8(kPage, false, true);
        return api->SM_VerData_GetResult();
    }
    static constexpr std::uint32_t kPage = 4320;
};

TEST_F(BurstSmTest, BulkAndCycleByCycleComparesCountAlike)
{
    // Lanes 0 and 2 are bare devices, lanes 1 and 3 the same kind of device
    // behind a forwarding socket; lanes 0/1 and 2/3 carry the same errors.
    ForwardingLane fwd1(board.Device(1)), fwd3(board.Device(3));
    board.Fpga().AttachLane(1, &fwd1);
    board.Fpga().AttachLane(3, &fwd3);
    const std::uint32_t row = 12 * 64 + 3;
    std::vector<std::uint8_t> d(kPage);
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = static_cast<std::uint8_t>(i * 13 + 1);
    for (int lane = 0; lane < 4; ++lane)
        for (std::uint32_t i = 0; i < kPage; ++i) board.Device(lane).SetWord(row, i, d[i]);
    // 5 bits on lanes 0/1 (one word with two); 20 on lanes 2/3.
    for (int lane : {0, 1}) {
        board.Device(lane).FlipStored(row, 0, 0x01);
        board.Device(lane).FlipStored(row, 700, 0x81);
        board.Device(lane).FlipOnRead(row, 4319, 0x10);
        board.Device(lane).FlipOnRead(row, 4000, 0x02, 1);
    }
    for (int lane : {2, 3})
        for (std::uint32_t i = 0; i < 20; ++i) board.Device(lane).FlipStored(row, 100 + 3 * i, 0x40);
    EXPECT_EQ(Compare(row, d), 0xCFu);   // every lane fails, lanes 2 and 3 past the counter
    EXPECT_EQ(api->m_pBitErrReg.Read(), 0xFF55u);
    // The one-read flip is gone; lane 1's bare twin saw the same reads.
    EXPECT_EQ(Compare(row, d), 0xCFu);
    EXPECT_EQ(api->m_pBitErrReg.Read(), 0xFF44u);
    board.Fpga().AttachLane(1, &board.Device(1));
    board.Fpga().AttachLane(3, &board.Device(3));
}

}  // namespace
