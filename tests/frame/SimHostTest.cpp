// The simulated host behaves as the programmer's firmware does.
#include <gtest/gtest.h>

#include <cstring>

#include "BasicBoard.h"
#include "SimHost.h"

namespace {

TEST(SimHost, SettingsByExactName)
{
    sim::SimHost h;
    h.SetSetting("Bad block handling type", 0x1);
    unsigned long v = 77;
    // The trailing space makes this a different name. A setting that is not found answers 0 and
    // leaves the caller's variable alone, so a default put there beforehand survives.
    EXPECT_EQ(h.SettingValueGet("Bad block handling type ", &v), 0);
    EXPECT_EQ(v, 77u);
    EXPECT_NE(h.SettingValueGet("Bad block handling type", &v), 0);
    EXPECT_EQ(v, 1u);
    char* text = nullptr;
    EXPECT_EQ(h.SettingStringGet("Partition", &text), 0);
    h.SetStringSetting("Partition", "boot");
    ASSERT_NE(h.SettingStringGet("Partition", &text), 0);
    EXPECT_STREQ(text, "boot");
}

TEST(SimHost, ErrorsCarryTheirFields)
{
    sim::SimHost h;
    try {
        h.ExceptionThrow(553, 42, "bbm\\X", "Missing parameter: a");
        FAIL();
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 553);
        EXPECT_EQ(e.line, 42);
        EXPECT_EQ(e.file, "bbm\\X");
        EXPECT_EQ(e.text, "Missing parameter: a");
        EXPECT_TRUE(e.hasText);
    }
}

TEST(SimHost, MemoryLedgerAndInjectedFailure)
{
    sim::SimHost h;
    void* a = h.MemAlloc(100);
    void* b = h.MemAlloc(28);
    EXPECT_EQ(h.AllocationsOutstanding(), 2u);
    EXPECT_EQ(h.BytesOutstanding(), 128u);
    h.MemFree(a);
    // Freeing a block twice throws instead of passing unnoticed, so a double free in code under
    // test shows up as a failure.
    EXPECT_THROW(h.MemFree(a), std::logic_error);
    // Counting starts at this call, and the two earlier allocations do not matter: the next one
    // succeeds and the second returns null.
    h.FailAllocFrom(2);
    void* c = h.MemAlloc(8);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(h.MemAlloc(8), nullptr);
    h.MemFree(b);
    h.MemFree(c);
    EXPECT_EQ(h.AllocationsOutstanding(), 0u);
}

TEST(SimHost, SelectionChangesTakeEffectAtCommit)
{
    sim::SimHost h;
    // A block is selected until told otherwise. BlockSelectSet only notes the change, so the old
    // answer holds until the commit; block 9 of map 0 is not affected by a change in map 1.
    EXPECT_EQ(h.BlockSelectGet(1, 9), 1);
    h.BlockSelectSet(1, 9, 0);
    EXPECT_EQ(h.BlockSelectGet(1, 9), 1);
    h.BlockSelectCommit();
    EXPECT_EQ(h.BlockSelectGet(1, 9), 0);
    EXPECT_EQ(h.BlockSelectGet(0, 9), 1);
    ASSERT_EQ(h.SelectionChanges().size(), 1u);
    EXPECT_EQ(h.SelectionChanges()[0], "map 1 block 9 out");
}

TEST(SimHost, FailReportsDropSocketsUntilNoneIsLeft)
{
    sim::BasicBoard board;
    sim::SimHost h;
    h.AttachBoard(&board);
    h.SetSocketsInJob(0x5);   // lanes 0 and 2: sockets 4 and 2
    // The top four bits of register 6 show the lanes in the job. A lane n belongs to socket 4 - n.
    EXPECT_EQ(board.Reg(6) >> 12, 0x5);
    EXPECT_EQ(h.SocketStateGet(4), sim::SOCKET_ACTIVE);
    EXPECT_EQ(h.SocketStateGet(3), sim::SOCKET_UNUSED);
    // The answer is 1 while some socket is left in the job. Lane 0 leaves, so 0x5 becomes 0x4.
    EXPECT_EQ(h.DutFailReport(3, 0x1, (12u << 12) | 5, 0), 1);
    EXPECT_EQ(board.Reg(6) >> 12, 0x4);
    EXPECT_EQ(h.SocketStateSet(4, 2), 1);   // suspend socket 2 (lane 2)
    EXPECT_EQ(board.Reg(6) >> 12, 0x0);
    // A suspended lane disappears from the register but can be brought back, unlike a failed one,
    // so the mask returns to 0x4.
    EXPECT_EQ(h.SocketStateSet(1, 2), 1);
    EXPECT_EQ(board.Reg(6) >> 12, 0x4);
    // Lane 2 was the last one, so this report answers 0, which tells the caller that no socket
    // remains.
    EXPECT_EQ(h.DutFailReport(6, 0x4, 0, 1), 0);
    ASSERT_EQ(h.FailReports().size(), 2u);
    EXPECT_EQ(h.FailReports()[0].address, (12u << 12) | 5);
    EXPECT_EQ(h.FailReports()[0].op, 3);
}

TEST(SimHost, AbortFromTheNthPoll)
{
    sim::SimHost h;
    EXPECT_EQ(h.SystemEventCheck(), 0);
    // The poll made above is not counted: the abort comes at the third poll after this call and
    // then stays on.
    h.SetAbortFromPoll(3);
    EXPECT_EQ(h.SystemEventCheck(), 0);
    EXPECT_EQ(h.SystemEventCheck(), 0);
    EXPECT_NE(h.SystemEventCheck(), 0);
    EXPECT_NE(h.SystemEventCheck(), 0);
}

TEST(SimHost, WindowsAndImageData)
{
    sim::SimHost h;
    std::vector<std::uint8_t> img(3 * 2 * 16);
    // Each byte holds its own offset, so a value read back tells where it came from. The image is
    // 3 blocks of 2 pages of 16 bytes, 96 in all.
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>(i);
    h.SetImage(img, 16, 2);   // 16-byte pages, 2 pages a block
    EXPECT_STREQ(h.InfoStringGet(18), "96");
    // Blocks 1 to 3 start at 1 * 2 * 16 = 32 and span 96 bytes, but the image has just 64 left.
    // This window keeps its full length and is filled with 0xFF from index 64 on.
    ImagePageInfo w = h.MakeWindow(1, 3);
    EXPECT_EQ(w.first_block, 1u);
    EXPECT_EQ(w.img_offset_lo, 32u);
    EXPECT_EQ(w.beg_data_p[0], 32);
    EXPECT_EQ(w.last_data_p - reinterpret_cast<std::uintptr_t>(w.beg_data_p), 95u);
    EXPECT_EQ(w.beg_data_p[64], 0xFF);   // past the image's end
    EXPECT_EQ(w.seek_pos, SEEK_POS_NONE);

    unsigned char buf[8] = {};
    unsigned char* p = buf;
    // Eight bytes are asked for at offset 92, but four are left, so the count returned is 4 and
    // the last byte copied is 95.
    EXPECT_EQ(h.ImageDataGet(92, &p, 8), 4u);
    EXPECT_EQ(buf[3], 95);
}

// Program and verify windows are views of the host's one copy of the
// image, ending where the image ends; Read gets a buffer of its own.
TEST(SimHost, ImageWindowsAreViewsAndReadBackIsApart)
{
    sim::SimHost h;
    std::vector<std::uint8_t> img(3 * 2 * 16);
    for (std::size_t i = 0; i < img.size(); ++i) img[i] = static_cast<std::uint8_t>(i);
    h.SetImage(img, 16, 2);
    const std::uint8_t* image = h.Image().data();

    ImagePageInfo w = h.ImageWindow(1, 3, IMG_KIND_STREAM);
    EXPECT_EQ(w.beg_data_p, image + 32) << "no copy";
    EXPECT_EQ(w.last_data_p, reinterpret_cast<std::uintptr_t>(image) + 95) << "nothing past the image";
    EXPECT_EQ(w.first_block, 1u);
    EXPECT_EQ(w.num_blocks, 3u);
    EXPECT_EQ(w.ImageOffset(), 32u);
    // A stream window also carries the position to seek to, equal to its image offset; the window
    // without that kind below has none.
    EXPECT_EQ(w.seek_pos, 32u);

    // Past the image: the blocks are named, no byte is there.
    w = h.ImageWindow(3, 5);
    EXPECT_NE(w.beg_data_p, nullptr);
    // last_data_p is the address of the last valid byte, not one past it, so an empty window has
    // it below the start. Code that works out a length must allow for that.
    EXPECT_LT(w.last_data_p, reinterpret_cast<std::uintptr_t>(w.beg_data_p));
    EXPECT_EQ(w.ImageOffset(), 96u);
    EXPECT_EQ(w.seek_pos, SEEK_POS_NONE);

    // Read windows grow the read-back, erased, at the blocks' places.
    w = h.ReadWindow(1, 1);
    // A window on block 1 makes the read-back reach from block 0 through block 1, 2 * 32 bytes,
    // though block 0 was not asked for.
    ASSERT_EQ(h.ReadBack().size(), 64u);
    EXPECT_EQ(w.beg_data_p, h.ReadBack().data() + 32);
    EXPECT_EQ(w.last_data_p, reinterpret_cast<std::uintptr_t>(h.ReadBack().data()) + 63);
    // Marks block 1 so that the next call, which grows the buffer to 4 * 32 = 128 bytes, can be
    // shown to keep old data and fill the new part with 0xFF.
    std::fill(w.beg_data_p, w.beg_data_p + 32, 0x00);
    w = h.ReadWindow(3, 1);
    ASSERT_EQ(h.ReadBack().size(), 128u);
    EXPECT_EQ(h.ReadBack()[32], 0x00);
    EXPECT_EQ(h.ReadBack()[0], 0xFF);
    EXPECT_EQ(h.ReadBack()[100], 0xFF);
    h.TrimReadBack(2);
    EXPECT_EQ(h.ReadBack().size(), 64u);
    EXPECT_TRUE(h.Image() == img) << "reading never touches the image";
}

TEST(SimHost, MassStorageStream)
{
    sim::SimHost h;
    h.SetImage(std::vector<std::uint8_t>(2048, 0xA5), 512, 1);
    std::uint64_t st = 0, pos = 0, third = 0;
    pos = 1024;
    // Command 3 seeks to the position in pos; command 1 reports through the reference arguments.
    // Both answer 1 on success, and a failed seek answers 0.
    EXPECT_EQ(h.MassStorageCtrl(3, st, pos, third), 1);
    EXPECT_EQ(h.MassStorageCtrl(1, st, pos, third), 1);
    EXPECT_EQ(st, 1u);
    EXPECT_EQ(pos, 1024u);
    std::uint8_t sector[512];
    EXPECT_EQ(h.StreamRead(sector, 512), 512u);
    // Reading moves the position on by what was read: 1024 + 512.
    EXPECT_EQ(h.StreamPosition(), 1536u);
    h.FailSeeks(true);
    pos = 0;
    EXPECT_EQ(h.MassStorageCtrl(3, st, pos, third), 0);
}

TEST(SimHost, WorkSpaceAndRecordedCalls)
{
    sim::SimHost h;
    unsigned char* ws = nullptr;
    EXPECT_EQ(h.WorkSpaceGet(&ws), 0u);
    h.SetWorkSpaceSize(0x10000);
    // Both calls report the work space size through the result and its address through the
    // argument; with no work space set, the size is 0.
    EXPECT_EQ(h.ImageBaseGet(&ws), 0x10000u);
    EXPECT_NE(ws, nullptr);
    h.DriversEnable(1);
    h.ScanModeSet(0);
    h.ReadPhaseNotify(1);
    std::vector<std::string> want = {"DriversEnable(1)", "ScanModeSet(0)", "ReadPhaseNotify(1)"};
    // Compares the whole list, so order and arguments count, and the work space queries above must
    // not be recorded in it.
    EXPECT_EQ(h.Calls(), want);
}

}  // namespace
