// The device model's own contract, cycle by cycle.
#include <gtest/gtest.h>

#include <memory>

#include "NandDevice.h"

namespace {

using sim::NandContractError;
using sim::NandDevice;
using sim::NandGeometry;

class Nand {
public:
    explicit Nand(NandGeometry g = NandGeometry::Part4G()) : dev(bus, g) {}
    void Cmd(std::uint8_t c) { dev.WriteCycle(true, false, c); }
    void Addr(std::uint8_t a) { dev.WriteCycle(false, true, a); }
    void Data(std::uint16_t d) { dev.WriteCycle(false, false, d); }
    std::uint16_t Read() { return dev.ReadCycle(); }
    // Sends column, then row, low byte first: column 4320 (0x10E0) goes out as 0xE0, 0x10. The
    // default cycle counts suit Part4G; other parts must pass their own.
    void Address(std::uint32_t col, std::uint32_t row, unsigned colCycles = 2, unsigned rowCycles = 3)
    {
        for (unsigned i = 0; i < colCycles; ++i) Addr(static_cast<std::uint8_t>(col >> (8 * i)));
        for (unsigned i = 0; i < rowCycles; ++i) Addr(static_cast<std::uint8_t>(row >> (8 * i)));
    }
    // Moves simulated time on by 10 ms, enough to end the busy times these tests start.
    void Settle() { bus.AdvanceNs(10'000'000); }
    // Must stay declared before dev: members are initialised in declaration order, and dev is
    // constructed with this bus.
    sim::SimBus bus;
    NandDevice dev;
};

TEST(NandDevice, DefaultPartGeometryAndId)
{
    Nand n;
    EXPECT_EQ(n.dev.Geometry().PageWords(), 4320u);
    EXPECT_EQ(n.dev.Geometry().Rows(), 2048u * 64u);
    n.Cmd(0x90);
    n.Addr(0x00);
    // The mask drops the upper eight lines, which an 8-bit part floats high.
    EXPECT_EQ(n.Read() & 0xFF, 0x98);
    EXPECT_EQ(n.Read() & 0xFF, 0xDC);
}

TEST(NandDevice, ProgramOnlyClearsBits)
{
    Nand n;
    n.Cmd(0x80);
    n.Address(10, 77);
    n.Data(0x0F);
    n.Cmd(0x10);
    EXPECT_EQ(n.dev.Status() & 0x40, 0);   // busy
    n.Settle();
    // Ready adds 0x40 to the 0x80 that the status already shows while busy.
    EXPECT_EQ(n.dev.Status(), 0xC0);
    EXPECT_EQ(n.dev.Word(77, 10), 0x0F);
    EXPECT_EQ(n.dev.Word(77, 9), 0xFF);
    // Partial programming with all-ones filler keeps the earlier bytes.
    n.Cmd(0x80);
    n.Address(9, 77);
    // The column moves on by one with each data cycle, so 0x00 lands in column 9 and the 0xFF
    // filler in column 10, where it leaves 0x0F as it was.
    n.Data(0x00);
    n.Data(0xFF);
    n.Cmd(0x10);
    n.Settle();
    EXPECT_EQ(n.dev.Word(77, 9), 0x00);
    EXPECT_EQ(n.dev.Word(77, 10), 0x0F);
    // Asking a 0 cell for a 1 is a contract violation.
    n.Cmd(0x80);
    n.Address(10, 77);
    n.Data(0xF0);
    // The cell holds 0x0F, so 0xF0 asks for ones in four bits that are already 0. The data cycle
    // is accepted; the confirm command is what throws.
    EXPECT_THROW(n.Cmd(0x10), NandContractError);
}

TEST(NandDevice, ContractViolationsFailLoudly)
{
    Nand n;
    n.Cmd(0x00);
    // Rows run from 0 to 131071, so this is the first one outside. The throw comes during the
    // address cycles, before any confirm.
    EXPECT_THROW(n.Address(0, 2048u * 64u), NandContractError);   // row out of range
    n.Cmd(0x00);
    EXPECT_THROW(n.Address(4320, 0), NandContractError);          // column beyond the page
    n.Cmd(0x00);
    // The last valid column, so exactly one read succeeds below and the next is past the end.
    n.Address(4319, 0);
    n.Cmd(0x30);
    // The refused command must leave the pending read intact, since its data is read after Settle.
    EXPECT_THROW(n.Cmd(0x80), NandContractError);                 // command while busy
    n.Settle();
    EXPECT_EQ(n.Read(), 0xFFFF);
    EXPECT_THROW(n.Read(), NandContractError);                    // past the page end
    EXPECT_THROW(n.Cmd(0x35), NandContractError);                 // unknown command
    n.Cmd(0xFF);
    n.Settle();
    // The reset cancelled the read, so the device has neither data to output nor a program to take
    // data for.
    EXPECT_THROW(n.Read(), NandContractError);                    // no data output
    EXPECT_THROW(n.Data(0x12), NandContractError);                // data outside a program
}

TEST(NandDevice, StatusThenBackToDataOutput)
{
    Nand n;
    n.dev.SetWord(3, 0, 0x11);
    n.dev.SetWord(3, 1, 0x22);
    n.Cmd(0x00);
    n.Address(0, 3);
    n.Cmd(0x30);
    // Status is accepted while the device is busy, unlike the 0x80 in the test above.
    n.Cmd(0x70);
    EXPECT_EQ(n.Read() & 0xFF, 0x80);
    n.Settle();
    // No new 0x70 is needed: the device keeps answering status until another command arrives, and
    // each read shows the current state.
    EXPECT_EQ(n.Read() & 0xFF, 0xC0);
    // Without address cycles, 0x00 only switches back to the page already loaded. The status reads
    // used up no columns, so output starts at column 0.
    n.Cmd(0x00);
    EXPECT_EQ(n.Read() & 0xFF, 0x11);
    EXPECT_EQ(n.Read() & 0xFF, 0x22);
}

TEST(NandDevice, EraseAndItsFailure)
{
    Nand n;
    n.dev.SetWord(64 * 4 + 5, 0, 0x00);
    n.dev.FailEraseOn(6);
    // Gives block 6 something to lose, so that a failed erase can be told from a successful one.
    n.dev.SetWord(64 * 6, 0, 0x00);
    for (std::uint32_t block : {4u, 6u}) {
        n.Cmd(0x60);
        const std::uint32_t row = block * 64;
        n.Addr(static_cast<std::uint8_t>(row));
        n.Addr(static_cast<std::uint8_t>(row >> 8));
        n.Addr(static_cast<std::uint8_t>(row >> 16));
        n.Cmd(0xD0);
        n.Settle();
        // The failed erase sets bit 0 on top of ready, giving 0xC1, and leaves the block's
        // contents in place.
        EXPECT_EQ(n.dev.Status(), block == 4 ? 0xC0 : 0xC1);
    }
    EXPECT_TRUE(n.dev.PageErased(64 * 4 + 5));
    EXPECT_FALSE(n.dev.PageErased(64 * 6));
    // Only the page in block 6 is still stored; the erased page of block 4 takes no storage.
    EXPECT_EQ(n.dev.PagesStored(), 1u);
}

TEST(NandDevice, StoredFlipStays)
{
    Nand n;
    n.dev.FlipStored(8, 2, 0x80);
    // Reads twice because a flip made with FlipOnRead can run out after a set number of reads,
    // while this one must persist. The erased 0xFF with 0x80 flipped reads 0x7F.
    for (int i = 0; i < 2; ++i) {
        n.Cmd(0x00);
        n.Address(2, 8);
        n.Cmd(0x30);
        n.Settle();
        EXPECT_EQ(n.Read() & 0xFF, 0x7F);
    }
}

TEST(NandDevice, SmallPagePointersAndNoConfirm)
{
    Nand n(NandGeometry::SmallPage512());
    n.dev.SetWord(40, 512 + 5, 0x5A);
    // 0x50 makes the single column byte count from word 512, so column 5 reaches word 517.
    n.Cmd(0x50);
    n.Address(5, 40, 1, 3);   // the read starts after the last address cycle
    EXPECT_EQ(n.dev.Status() & 0x40, 0);
    n.Settle();
    EXPECT_EQ(n.Read() & 0xFF, 0x5A);
    // The device is idle here, so the throw is about the command itself: this part takes no read
    // confirm.
    EXPECT_THROW(n.Cmd(0x30), NandContractError);
}

TEST(NandDevice, SixteenBitBus)
{
    NandGeometry g = NandGeometry::LargePage2K();
    g.busWidth = 16;
    Nand n(g);
    // The page's 2112 bytes make 1056 words on a 16-bit bus, so 1055 is the last column.
    EXPECT_EQ(g.PageWords(), 1056u);
    n.Cmd(0x80);
    n.Address(1055, 9, 2, 2);
    n.Data(0x1234);
    n.Cmd(0x10);
    n.Settle();
    EXPECT_EQ(n.dev.Word(9, 1055), 0x1234);
    n.Cmd(0x00);
    n.Address(1055, 9, 2, 2);
    n.Cmd(0x30);
    n.Settle();
    EXPECT_EQ(n.Read(), 0x1234);
}

// Two 16-bit devices on one store: a word is stored low byte first and an
// equal page is held once; more bits programmed on one device, or an OTP page
// with the same contents, are held apart.
TEST(NandDevice, SharedStoreKeepsDevicesApart)
{
    NandGeometry g = NandGeometry::LargePage2K();
    g.busWidth = 16;
    sim::SimBus bus;
    auto store = std::make_shared<sim::NandPageStore>();
    NandDevice a(bus, g, store), b(bus, g, store);
    a.otp.entry = b.otp.entry = {0x29, 0x17};
    a.otp.pages = b.otp.pages = 2;
    // Two column and two row cycles for this part, each cast keeping the low byte. The time step
    // at the end lets the program finish before the next command.
    auto program = [&](NandDevice& d, std::uint32_t col, std::uint32_t row, std::uint16_t v) {
        d.WriteCycle(true, false, 0x80);
        for (std::uint32_t x : {col, col >> 8, row, row >> 8}) d.WriteCycle(false, true, static_cast<std::uint8_t>(x));
        d.WriteCycle(false, false, v);
        d.WriteCycle(true, false, 0x10);
        bus.AdvanceNs(1'000'000);
    };
    program(a, 3, 1, 0x12F4);
    program(b, 3, 1, 0x12F4);
    EXPECT_EQ(store->PagesHeld(), 1u);
    EXPECT_EQ(store->BytesHeld(), 2112u);
    program(b, 3, 1, 0x1234);   // fewer ones in the same word
    // b now has a buffer of its own and a keeps the first one, whose contents must not change.
    EXPECT_EQ(store->PagesHeld(), 2u);
    EXPECT_EQ(a.Word(1, 3), 0x12F4);
    EXPECT_EQ(b.Word(1, 3), 0x1234);
    // Word 3 asks its cells 0x12F4 -> 0x1204: fine; a 0 bit back to 1 is not,
    // judged on the whole 16-bit word.
    b.WriteCycle(true, false, 0x80);
    for (std::uint8_t x : {3, 0, 1, 0}) b.WriteCycle(false, true, x);
    // The low byte equals the stored 0x34, so only the upper byte, 0xFF over 0x12, breaks the
    // rule.
    b.WriteCycle(false, false, 0xFF34);
    EXPECT_THROW(b.WriteCycle(true, false, 0x10), NandContractError);
    b.WriteCycle(true, false, 0xFF);
    bus.AdvanceNs(1'000'000);

    // Entry bytes are sent as commands. No reset follows, so the next program on a goes to OTP row
    // 1 instead of main row 1.
    for (std::uint8_t c : a.otp.entry) a.WriteCycle(true, false, c);
    program(a, 3, 1, 0x12F4);
    EXPECT_EQ(store->PagesHeld(), 3u);   // the OTP page is not the main page of row 1
    EXPECT_EQ(a.OtpWord(1, 3), 0x12F4);
    // Although a is still in OTP mode, the flip hits the main page: 0x12F4 becomes 0x12E4 and the
    // OTP word stays.
    a.FlipStored(1, 3, 0x0010);
    EXPECT_EQ(a.Word(1, 3), 0x12E4);
    EXPECT_EQ(b.Word(1, 3), 0x1234);
    EXPECT_EQ(a.OtpWord(1, 3), 0x12F4);
    const auto page = a.Page(1);
    ASSERT_EQ(page.size(), 1056u);
    EXPECT_EQ(page[3], 0x12E4);
    EXPECT_EQ(page[4], 0xFFFF);
}

TEST(NandDevice, DiesAreBusyOnTheirOwn)
{
    NandGeometry g = NandGeometry::Part4G();
    // Blocks are counted per die: two dies of 1024 blocks give rows 0 to 131071, and die 1 starts
    // at row 65536.
    g.blocks = 1024;
    g.dies = 2;
    Nand n(g);
    n.Cmd(0x80);
    n.Address(0, 1024 * 64 + 1);   // die 1
    n.Data(0x00);
    n.Cmd(0x10);
    EXPECT_TRUE(n.dev.Busy());
    n.Settle();
    EXPECT_EQ(n.dev.Word(1024 * 64 + 1, 0), 0x00);
    n.Cmd(0x00);
    EXPECT_THROW(n.Address(0, 2048 * 64), NandContractError);
}

TEST(NandDevice, OtpAreaBehindItsEntrySequence)
{
    Nand n;
    n.dev.otp.entry = {0x29, 0x17, 0x04, 0x19};
    n.dev.otp.pages = 4;
    for (std::uint8_t c : n.dev.otp.entry) n.Cmd(c);
    EXPECT_TRUE(n.dev.InOtpMode());
    n.Cmd(0x80);
    n.Address(0, 2);
    n.Data(0x3C);
    n.Cmd(0x10);
    n.Settle();
    EXPECT_EQ(n.dev.OtpWord(2, 0), 0x3C);
    // Main row 2 has the same number as the OTP page just programmed and must stay erased.
    EXPECT_TRUE(n.dev.PageErased(2));
    n.Cmd(0x00);
    // In OTP mode the row limit is otp.pages, so rows 0 to 3 are valid although the main array has
    // far more.
    EXPECT_THROW(n.Address(0, 4), NandContractError);   // beyond the OTP pages
    n.Cmd(0xFF);
    // The reset leaves OTP mode at once, before its busy time has passed.
    EXPECT_FALSE(n.dev.InOtpMode());
    n.Settle();
    n.Cmd(0x29);
    EXPECT_THROW(n.Cmd(0x18), NandContractError);       // a broken sequence is no command
}

}  // namespace
