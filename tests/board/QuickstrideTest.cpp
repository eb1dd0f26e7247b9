// The Quickstride page RAM and the board's mass-storage engine through the
// driver: transfer starts, copies out of the ring, loads from the host's
// stream and every error of the two engines.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "DriverFixture.h"
#include "FpgaEngines.h"
#include "NANDAPI.h"
#include "TestSupport.h"

namespace {

using sim::fpga::kQsBufOffset;
using sim::fpga::kSmStartAddr;
using Parms = NANDHardwareAPI::NAND_API_PARMS;

// The page is 4320 bytes and the page RAM 0x4800 (18432) bytes, or 36 sectors of 512. The RAM is
// not a multiple of the page size, so a page can straddle its end.
constexpr std::uint32_t kPage = 4320;
constexpr std::uint32_t kRam = 0x4800;

// Builds a repeatable test image. The i * 13 term alone repeats every 256 bytes and would make all
// sectors identical; adding 5 per 512 bytes makes byte 0 of sector 1 read 5 instead of 0, so a
// load from the neighbouring sector is noticed.
std::vector<std::uint8_t> Image(std::size_t bytes)
{
    std::vector<std::uint8_t> v(bytes);
    for (std::size_t i = 0; i < bytes; ++i) v[i] = static_cast<std::uint8_t>((i * 13 + (i >> 9) * 5) & 0xFF);
    return v;
}

class QsTest : public boardtest::DriverTest {
protected:
    void SetUp() override
    {
        DriverTest::SetUp();
        // The image and the engine's host link are in place before the driver is made, because a
        // first fill of 16 sectors is started during set-up. Tests that need an idle engine begin
        // by waiting for that fill.
        host.SetImage(image, kPage, 64);
        board.Engines().Ms().AttachHost(&host);
        Make(0xF112, 2);
        SetUpForPart(Parms{kPage, 5, width, 2, true, 0});
    }
    sim::FpgaReg& R(std::uintptr_t off) { return board.Fpga().At(off); }
    sim::MassStorageEngine& Ms() { return board.Engines().Ms(); }
    std::uint8_t RamByte(std::uint32_t a) { return static_cast<std::uint8_t>(board.Fpga().Ram(sim::FpgaRamId::QsPageRam).Read(a, 1)); }

    std::vector<std::uint8_t> image = Image(40 * kPage);
    // Bus width handed to SetUpForPart. It is a member so that a derived fixture can change it
    // before this SetUp runs.
    std::uint32_t width = 8;
};

// ---- transfer starts ----

TEST_F(QsTest, StartOpTakesTheOffsetModuloThePageRam)
{
    // 0x4810 lies 0x10 past the end of the 0x4800-byte page RAM, so the engine must be given
    // offset 0x10.
    api->QS_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, kPage, 0x4810, true, true, true);
    EXPECT_EQ(R(kQsBufOffset).value, 0x10u);
    EXPECT_EQ(R(kSmStartAddr).value, kPage | 0x20000000u);
    EXPECT_EQ(Ms().Length1(), kPage);
    EXPECT_EQ(Ms().Length2(), kPage);
    // The result is collected before the next start, since QS_StartOp refuses a state machine that
    // is still busy.
    api->SM_ProgData_GetResult();
    const auto& t = board.Engines().Sm().Transfers().back();
    EXPECT_TRUE(t.program);
    EXPECT_EQ(t.dataB, sim::fpga::kQsPageRam + 0x10);

    api->QS_StartOp(AlgorithmTypes::DEV_OP_VERIFY, 100, 0x20, false, false, false);
    // With all three flags false the start address carries no 0x20000000 bit, and the length
    // registers keep the values of the previous start.
    EXPECT_EQ(R(kSmStartAddr).value, 100u);
    EXPECT_EQ(Ms().Length1(), kPage);   // not set this time
    api->SM_VerData_GetResult();
    EXPECT_EQ(board.Engines().Sm().Transfers().back().startBit, 0x400u);
    api->QS_StartOp(AlgorithmTypes::DEV_OP_BLANKCHECK, 100, 0x20, true, false, false);
    api->SM_VerData_GetResult();
    // Verify and blank check finish through the same result call; the start bit tells them apart,
    // 0x400 for verify and 0x200 for blank check.
    EXPECT_EQ(board.Engines().Sm().Transfers().back().startBit, 0x200u);
}

class QsWideTest : public QsTest {
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, which passes width on to the driver.
        width = 16;
        QsTest::SetUp();
    }
};

TEST_F(QsWideTest, StartOpCountsWordsOnASixteenBitBus)
{
    // Size and buffer offset differ in unit here. The size is given as 2160 words and becomes 4320
    // bytes in both length registers. The offset is given in bytes: 0x4810 wraps to 0x10 and is
    // stored as 8 words.
    api->QS_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, 2160, 0x4810, true, true, false);
    EXPECT_EQ(R(kQsBufOffset).value, 8u);
    EXPECT_EQ(Ms().Length1(), 4320u);
    EXPECT_EQ(Ms().Length2(), 4320u);
    api->SM_ProgData_GetResult();
}

TEST_F(QsTest, StartOpRefusesABusyStateMachineAndOtherOperations)
{
    // The stalled transfer keeps the state machine busy, so the second start meets the busy check.
    board.Engines().Sm().StallNextTransfer();
    api->QS_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, kPage, 0, true, false, false);
    auto e = ExpectError([&] { api->QS_StartOp(AlgorithmTypes::DEV_OP_VERIFY, kPage, 0, true, false, false); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "QS_StartOp: SM is busy!");
    // Erase is refused with the same code 32 as a busy state machine. Clearing it first makes sure
    // that the refusal below is about the operation.
    api->SM_Clear();
    e = ExpectError([&] { api->QS_StartOp(AlgorithmTypes::DEV_OP_ERASE, kPage, 0, true, false, false); });
    EXPECT_EQ(e.code, 32);
}

// ---- copies out of the page RAM ----

TEST_F(QsTest, CopyWrapsAtTheEndOfThePageRam)
{
    auto& ram = board.Fpga().Ram(sim::FpgaRamId::QsPageRam);
    for (std::uint32_t a = 0; a < kRam; ++a) ram.Write(a, (a * 3 + 1) & 0xFF, 1);
    std::vector<std::uint8_t> dst(16);
    // Eight bytes remain from 0x47F8 to the end at 0x4800; the other eight must come from offsets
    // 0 to 7. The byte count also ends up in both length registers.
    api->QS_CopyBRAMBuffer(dst.data(), 16, 0x47F8, true);
    const std::uint32_t from[16] = {0x47F8, 0x47F9, 0x47FA, 0x47FB, 0x47FC, 0x47FD, 0x47FE, 0x47FF,
                                    0, 1, 2, 3, 4, 5, 6, 7};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[i], (from[i] * 3 + 1) & 0xFF) << i;
    EXPECT_EQ(Ms().Length1(), 16u);
    EXPECT_EQ(Ms().Length2(), 16u);
}

TEST_F(QsTest, CopyAssertsAlignment)
{
    std::vector<std::uint8_t> dst(16);
    // Length and address are checked separately. Six bytes at offset 0 fail on the length, while
    // eight bytes at offset 2 pass that check and fail on the address.
    auto e = ExpectError([&] { api->QS_CopyBRAMBuffer(dst.data(), 6, 0, false); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "assert failed: (nBytes%4)==0");
    e = ExpectError([&] { api->QS_CopyBRAMBuffer(dst.data(), 8, 2, false); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "assert failed: (byte_addr%4)==0");
}

// ---- mass-storage control ----

TEST_F(QsTest, PageCountMuxAndInputSelect)
{
    api->SD_MassStorageWaitDone();   // the fill at start
    api->SD_MassStorageSetNumPages(16);
    // The six-bit field at bit 24 holds the count minus one: 16 sectors are stored as 15, and the
    // maximum of 64 as 63.
    EXPECT_EQ((Ms().Ctrl() >> 24) & 0x3F, 15u);
    // 64 sectors are 32768 bytes, more than the 18432 of the page RAM, so address wrapping is
    // turned on before the load.
    api->QS_MassStorageSetAddrWrapMode(1);
    api->SD_MassStorageLoad(64);
    EXPECT_EQ((Ms().Ctrl() >> 24) & 0x3F, 63u);
    api->SD_MassStorageWaitDone();

    api->QS_SetBRAM_Mux(2);
    // The mux value sits in the top two bits, so 2 reads back as 0x80000000.
    EXPECT_EQ(Ms().Ctrl() & 0xC0000000u, 0x80000000u);
    auto e = ExpectError([&] { api->QS_SetBRAM_Mux(1); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "assert failed: false");
    EXPECT_EQ(Ms().Ctrl() & 0xC0000000u, 0u);   // cleared before the refusal

    api->QS_DataInputSel(1);
    EXPECT_EQ(api->m_pSMCtrlReg.Read() & 0x20000u, 0x20000u);
    e = ExpectError([&] { api->QS_DataInputSel(2); });
    EXPECT_EQ(e.text, "assert failed: false");
    // Reset undoes the input selection and returns the sector count to 16, stored as 15.
    api->QS_Reset();
    EXPECT_EQ(api->m_pSMCtrlReg.Read() & 0x20000u, 0u);
    EXPECT_EQ(Ms().Ctrl() & 0x00800000u, 0u);
    EXPECT_EQ((Ms().Ctrl() >> 24) & 0x3F, 15u);
}

TEST_F(QsTest, PageCountsOutsideTheFieldAreRefused)
{
    // A load on a busy engine fails with 553. Waiting first leaves the range check as the source
    // of the 32s below.
    api->SD_MassStorageWaitDone();
    // The values just outside 1 to 64. Stored as count minus one, 0 would underflow and 65 would
    // need a seventh bit.
    for (int n : {0, 65}) {
        auto e = ExpectError([&] { api->SD_MassStorageLoad(n); });
        EXPECT_EQ(e.code, 32);
        e = ExpectError([&] { api->SD_MassStorageSetNumPages(n); });
        EXPECT_EQ(e.code, 32);
    }
}

TEST_F(QsTest, LoadsFillThePageRamFromTheStreamAndWrap)
{
    api->SD_MassStorageWaitDone();   // 16 sectors at offset 0
    EXPECT_EQ(Ms().Fills(), 1u);
    EXPECT_EQ(api->QS_MassStorageGetCurrentBRAMBuffer(), 0);
    for (std::uint32_t a = 0; a < 0x2000; a += 97) ASSERT_EQ(RamByte(a), image[a]) << a;

    api->QS_MassStorageSetAddrWrapMode(1);
    // Loading resumes right behind the first fill, which keeps the ring offset equal to the stream
    // position modulo 0x4800.
    api->QS_MassStorageSetBRAMAddr(0x2000);
    // 0x2000 + 44 sectors runs past 0x4800 and wraps to the start.
    std::uint64_t streamed = 0x2000;
    // The first load covers 0x2800 bytes and ends exactly at 0x4800. The second therefore starts
    // at offset 0 and reaches 0x3000, for a stream position of 0x7800.
    for (int n : {20, 24}) {
        api->SD_MassStorageWaitDone();
        api->SD_MassStorageLoad(n);
        streamed += n * 512u;
    }
    api->SD_MassStorageWaitDone();
    EXPECT_EQ(host.StreamPosition(), streamed);
    // The ring holds the last 0x4800 bytes of the stream.
    for (std::uint64_t s = streamed - kRam; s < streamed; s += 61) ASSERT_EQ(RamByte(s % kRam), image[s]) << s;
}

TEST_F(QsTest, ProgramsAPageStraightFromTheRing)
{
    api->SD_MassStorageWaitDone();
    api->QS_MassStorageSetAddrWrapMode(1);
    api->QS_MassStorageSetBRAMAddr(0x2000);
    api->SD_MassStorageLoad(40);   // stream bytes 0x2000 .. 0x7000, ring offsets 0x2000 .. 0x2800
    api->SD_MassStorageWaitDone();

    // Stream offset 0x4000 (ring 0x4000) crosses the end of the page RAM.
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
    api->SM_SetSwitchMask(2, 0);
    const std::uint32_t row = 3 * 64;
    unsigned long w[5] = {0, 0, 0, 0, 0};
    // An address word carries one address byte for all four lanes, lane s in bits 8s to 8s + 7.
    // Row 192 is 0xC0, so w[2] becomes 0xC0C0C0C0 and w[3] stays 0.
    for (unsigned s = 0; s < 4; ++s) {
        w[2] |= static_cast<unsigned long>(row & 0xFF) << (8 * s);
        w[3] |= static_cast<unsigned long>((row >> 8) & 0xFF) << (8 * s);
    }
    api->SM_SetNandAddr(w, true);
    // The first 0x800 bytes of the page lie at the end of the RAM. The remaining 2272 come from
    // ring offset 0, which the load filled with stream bytes from 0x4800 on.
    api->QS_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, kPage, 0x4000, true, true, true);
    EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
    api->SM_ResetSwitchMask();
    for (int lane = 0; lane < 4; ++lane) {
        auto p = board.Device(lane).Page(row);
        for (std::uint32_t i = 0; i < kPage; i += 7) ASSERT_EQ(p[i] & 0xFF, image[0x4000 + i]) << lane << " " << i;
    }
}

TEST_F(QsTest, TheFillAfterASeekGoesToTheCurrentBuffer)
{
    api->SD_MassStorageWaitDone();
    // Buffer 1 starts at 0x2000. After the host moves the stream to 0x1000, the refill must land
    // there and not at offset 0.
    Ms().SetCurrentBuffer(true);
    std::uint64_t state = 0, pos = 0x1000, third = 0;
    ASSERT_EQ(host.MassStorageCtrl(3, state, pos, third), 1);
    EXPECT_EQ(api->QS_MassStorageGetCurrentBRAMBuffer(), 1);
    api->SD_MassStorageWaitDone();
    for (std::uint32_t a = 0; a < 0x2000; a += 89) ASSERT_EQ(RamByte(0x2000 + a), image[0x1000 + a]) << a;
}

// ---- errors ----

TEST_F(QsTest, WaitDoneTimesOut)
{
    api->SD_MassStorageWaitDone();
    // The stalled load stays pending, so one fault exercises three refusals: the wait and a new
    // load fail with 553 and no text, and setting the address adds its own message.
    Ms().StallLoads(true);
    api->SD_MassStorageLoad(1);
    auto e = ExpectError([&] { api->SD_MassStorageWaitDone(); });
    EXPECT_EQ(e.code, 553);
    EXPECT_FALSE(e.hasText);
    e = ExpectError([&] { api->SD_MassStorageLoad(1); });   // still busy
    EXPECT_EQ(e.code, 553);
    EXPECT_FALSE(e.hasText);
    e = ExpectError([&] { api->QS_MassStorageSetBRAMAddr(0x2000); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "SM_BUSY\n");
    // Once the stall is lifted the same load completes, which shows that the timeout did not
    // cancel it.
    Ms().StallLoads(false);
    api->SD_MassStorageWaitDone();
}

TEST_F(QsTest, EachLoadErrorFlagFails)
{
    api->SD_MassStorageWaitDone();
    api->QS_MassStorageSetAddrWrapMode(1);
    for (std::uint32_t flag : {0x800u, 0x1000u, 0x2000u}) {
        SCOPED_TRACE(flag);
        Ms().FailNextLoad(flag);
        api->SD_MassStorageLoad(2);
        auto e = ExpectError([&] { api->SD_MassStorageWaitDone(); });
        EXPECT_EQ(e.code, 553);
        EXPECT_FALSE(e.hasText);
        // The engine must be idle again after a failed load, because the next pass starts another
        // one without any reset between.
        EXPECT_FALSE(Ms().Busy());
    }
    // A load without an injected flag then succeeds, so no error is carried over.
    api->SD_MassStorageLoad(2);
    api->SD_MassStorageWaitDone();
}

TEST_F(QsTest, PageRamAddressIsReadBack)
{
    api->SD_MassStorageWaitDone();
    api->QS_MassStorageSetBRAMAddr(0x4000);
    EXPECT_EQ(Ms().NextLoadAddress(), 0x4000u);
    // With bit 0x10 stuck high, 0x2000 reads back as 0x2010. The first check already sees the
    // mismatch, hence index 000 in the message.
    R(sim::fpga::kMsPageRamAddr).stuckHigh = 0x10;
    auto e = ExpectError([&] { api->QS_MassStorageSetBRAMAddr(0x2000); });
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "i=000\n");
    R(sim::fpga::kMsPageRamAddr).stuckHigh = 0;
}

TEST_F(QsTest, PageRamAddressRefusesAnEngineThatTurnsBusy)
{
    api->SD_MassStorageWaitDone();
    // The engine reads busy once more on its third control read: the
    // second of the ten checks after the address store.
    sim::FpgaReg& c = board.MassStorage().At(sim::board::kMsCtrl);
    const auto plain = c.onRead;
    int reads = 0;
    // Wraps the model's own read handler and adds the busy bit 0x400 on the third read. Read 1 is
    // the check before the store, reads 2 and 3 are checks 0 and 1 after it, so the message names
    // i=001.
    c.onRead = [&](sim::FpgaReg& r) -> std::uint32_t { return plain(r) | (++reads == 3 ? 0x400u : 0u); };
    auto e = ExpectError([&] { api->QS_MassStorageSetBRAMAddr(0x2000); });
    // The hook refers to local variables, so the plain handler goes back in before they leave
    // scope.
    c.onRead = plain;
    EXPECT_EQ(e.code, 553);
    EXPECT_EQ(e.text, "SM_BUSY: i=001\n");
}

}  // namespace
