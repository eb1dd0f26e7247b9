// The programmer-hardware service object: board detection, wait states,
// the object pool, failure records and error raising.
#include <vector>

#include "TestSupport.h"

namespace {

using testsupport::FrameTest;

class PhapiTest : public FrameTest {};

TEST_F(PhapiTest, DetectsBoardTypeOneThroughChipSelectThree)
{
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(theLM_Phapi.BoardType(), 1);
    EXPECT_EQ(theLM_Phapi.StartupWaitStates(), 5);
    EXPECT_EQ(theLM_Phapi.m_pReg6.Addr(), board.FpgaRegAddr(6));
    // The derived register keeps the upper address bits of register 6 and replaces the low 16 with
    // 0x000C: 0x12345678 would give 0x1234000C.
    EXPECT_EQ(theLM_Phapi.m_pRegDerived.Addr(), (board.FpgaRegAddr(6) & ~std::uintptr_t{0xFFFF}) | 0x000C);
    EXPECT_EQ(theLM_Phapi.m_pGangPort.Addr(), board.GangPortAddr());
    EXPECT_EQ(theLM_Phapi.m_pCompareMaskPort.Addr(), board.Aux2PortAddr());
}

TEST(PhapiBoard, DetectsBoardTypeTwoThroughChipSelectZero)
{
    // theLM_Phapi is one global object shared by the tests. It is reset before the board is
    // attached so that detection runs afresh, and again at the end so that nothing keeps referring
    // to the local host and board.
    LM_Phapi::ResetForTest();
    sim::BasicBoard board(2, 9);
    sim::SimHost host;
    host.AttachBoard(&board);
    LM_Phapi::LMRegisterAPI(&host);
    EXPECT_EQ(theLM_Phapi.BoardType(), 2);
    EXPECT_EQ(theLM_Phapi.StartupWaitStates(), 9);
    theLM_Phapi.SetFPGAAccessWS(3);
    // The wait states sit in bits 4 to 7 of the chip select's option register, here that of chip
    // select 0; a type 1 board uses chip select 3 in the tests below.
    EXPECT_EQ((board.Mc().orr[0] >> 4) & 0xF, 3u);
    EXPECT_EQ(board.Mc().orr[0] & 0xFFFF0000u, 0xFFFF0000u);
    LM_Phapi::ResetForTest();
}

TEST(PhapiBoard, UnknownBoardRaises37)
{
    LM_Phapi::ResetForTest();
    // Type 0 matches neither of the two detectable boards, so registration itself raises the
    // error.
    sim::BasicBoard board(0);
    sim::SimHost host;
    host.AttachBoard(&board);
    try {
        LM_Phapi::LMRegisterAPI(&host);
        FAIL() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 37);
        EXPECT_EQ(e.text, "unable to determine Controller Board type");
    }
    EXPECT_FALSE(LM_Phapi::m_initialized);
    try {
        // Without a detected board there is no option register to choose, so the call raises the
        // same code as detection did, but with another text.
        theLM_Phapi.SetFPGAAccessWS(2);
        FAIL() << "no error";
    } catch (const sim::HostError& e) {
        EXPECT_EQ(e.code, 37);
        EXPECT_EQ(e.text, "unknown Controller Board type");
    }
    LM_Phapi::ResetForTest();
}

TEST_F(PhapiTest, WaitStatesOutOfRangeRaise39AndMinusOneRestores)
{
    // The field has four bits, which hold 0 to 15, and -1 is set aside for restoring. So -2 and 16
    // are the nearest values outside the range.
    for (int n : {-2, 16, 100}) {
        sim::HostError e = ExpectError([&] { theLM_Phapi.SetFPGAAccessWS(n); });
        EXPECT_EQ(e.code, 39) << n;
        EXPECT_FALSE(e.hasText) << n;
    }
    theLM_Phapi.SetFPGAAccessWS(12);
    EXPECT_EQ((board.Mc().orr[3] >> 4) & 0xF, 12u);
    // -1 brings back the 5 found at detection, not the value in force before the last call.
    theLM_Phapi.SetFPGAAccessWS(-1);
    EXPECT_EQ((board.Mc().orr[3] >> 4) & 0xF, 5u);
    // With the wait-state bits masked out, the rest of the register must be as it was: a write
    // changes its own field alone.
    EXPECT_EQ(board.Mc().orr[3] & ~0xF0u, 0xFFFF0000u);
}

TEST_F(PhapiTest, WaitStateWriteClearsThe8000Patch)
{
    // Sets the bit by hand first. The next wait-state write has to clear it, still store its own
    // value, and report the correction on the console.
    board.Mc().orr[3] |= 0x8000;
    theLM_Phapi.SetFPGAAccessWS(7);
    EXPECT_EQ(board.Mc().orr[3] & 0x8000u, 0u);
    EXPECT_EQ((board.Mc().orr[3] >> 4) & 0xF, 7u);
    EXPECT_TRUE(testsupport::ConsoleHas("LM_Phapi::SetFPGAAccessWS: patching mem controller setup"));
}

TEST_F(PhapiTest, ActiveLanesFollowTheJob)
{
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0xFu);
    // Mask 0x2 takes lane 1 out of the job: 0xF without 0x2 leaves 0xD. The service object sees
    // the change without registering again.
    host.DutFailReport(6, 0x2, 0, 1);
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0xDu);
    EXPECT_EQ(host.SocketState(3), sim::SOCKET_FAILED);   // lane 1 is socket 3
}

TEST_F(PhapiTest, NandLegacyModeBit)
{
    // Starts with other bits set, so the test also shows that switching bit 4 on and off leaves
    // them alone: 0x0101, 0x0111, 0x0101.
    board.SetReg(26, 0x0101);
    theLM_Phapi.SetNandLegacyMode(true);
    EXPECT_EQ(board.Reg(26), 0x0111);
    theLM_Phapi.SetNandLegacyMode(false);
    EXPECT_EQ(board.Reg(26), 0x0101);
}

TEST_F(PhapiTest, PoolHoldsThirteenBlocks)
{
    std::vector<void*> blocks;
    // Thirteen blocks of 16 bytes come to 208, far below the 14000 that a single block can take in
    // a later test, so the limit met here is the number of blocks, not the space.
    for (int i = 0; i < 13; ++i) blocks.push_back(LM_Phapi::AlignedBufGet(16));
    sim::HostError e = ExpectError([] { LM_Phapi::AlignedBufGet(16); });
    EXPECT_EQ(e.code, 31);
    EXPECT_EQ(e.text, "too many elements allocated");
    // Blocks are given back in reverse because the pool works as a stack and refuses any block but
    // the newest.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) LM_Phapi::AlignedBufFree(*it);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

TEST_F(PhapiTest, PoolBlocksAreAlignedAndZeroSizeTakesOneUnit)
{
    auto* a = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(0));
    auto* b = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(5));
    auto* c = static_cast<unsigned char*>(LM_Phapi::AlignedBufGet(1));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 8, 0u);
    // Sizes are rounded up to units of 8: the request for 0 bytes takes 8, and so does the one for
    // 5, so the three blocks lie 8 bytes apart.
    EXPECT_EQ(b - a, 8);
    EXPECT_EQ(c - b, 8);
    LM_Phapi::AlignedBufFree(c);
    LM_Phapi::AlignedBufFree(b);
    LM_Phapi::AlignedBufFree(a);
}

TEST_F(PhapiTest, PoolOverflowNamesTheSize)
{
    void* a = LM_Phapi::AlignedBufGet(14000);
    // One block is in use, so the block count is no obstacle; 14000 plus 400 exceeds the space.
    // The refused request must leave the count at 1.
    sim::HostError e = ExpectError([] { LM_Phapi::AlignedBufGet(400); });
    EXPECT_EQ(e.code, 31);
    EXPECT_EQ(e.text, "unable to alloc 400 bytes");
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1);
    LM_Phapi::AlignedBufFree(a);
    // Larger than the whole pool, so it fails even when the pool is empty.
    e = ExpectError([] { LM_Phapi::AlignedBufGet(20000); });
    EXPECT_EQ(e.text, "unable to alloc 20000 bytes");
}

TEST_F(PhapiTest, FreeingAnythingButTheNewestBlockRaises32)
{
    sim::HostError e = ExpectError([] { LM_Phapi::AlignedBufFree(nullptr); });
    EXPECT_EQ(e.code, 32);
    void* a = LM_Phapi::AlignedBufGet(8);
    void* b = LM_Phapi::AlignedBufGet(8);
    // a is older than b, so it is refused, and the refusal must not alter the stack: both blocks
    // are still counted and can then be freed in the right order.
    e = ExpectError([&] { LM_Phapi::AlignedBufFree(a); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text.rfind("assert failed: ", 0), 0u);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 2);   // b is still live
    LM_Phapi::AlignedBufFree(b);
    LM_Phapi::AlignedBufFree(a);
}

TEST_F(PhapiTest, FailureRecords)
{
    AlgorithmTypes::DEV_OP_E op;
    std::uint64_t v;
    for (int n = 0; n < 4; ++n) {
        theLM_Phapi.SocketFailStatusGet(n, op, v);
        EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
        EXPECT_EQ(v, 0u);
    }
    // Mask 0x5 names lanes 0 and 2, so lane 1 must still read as having no failure. The value
    // needs more than 32 bits, which shows that nothing cuts it short on the way.
    theLM_Phapi.SocketFailStatusSet(AlgorithmTypes::DEV_OP_PROGRAM, 0x5, 0x123456789ull);
    theLM_Phapi.SocketFailStatusGet(2, op, v);
    EXPECT_EQ(op, AlgorithmTypes::DEV_OP_PROGRAM);
    EXPECT_EQ(v, 0x123456789ull);
    theLM_Phapi.SocketFailStatusGet(1, op, v);
    EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);

    // Each end of the range has its own assertion and text: -1 fails the lower one, 4 the upper
    // one.
    sim::HostError e = ExpectError([&] { theLM_Phapi.SocketFailStatusGet(-1, op, v); });
    EXPECT_EQ(e.code, 32);
    EXPECT_EQ(e.text, "assert failed: nDUT>=0");
    e = ExpectError([&] { theLM_Phapi.SocketFailStatusGet(4, op, v); });
    EXPECT_EQ(e.text, "assert failed: nDUT<MAX_SOCKET_NUM");
    theLM_Phapi.SocketFailStatusClear();
    theLM_Phapi.SocketFailStatusGet(0, op, v);
    EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
}

TEST_F(PhapiTest, DebugMessagesSettingIsKept)
{
    // The setting is read during registration, so the object is reset and registered again after
    // the setting is changed.
    LM_Phapi::ResetForTest();
    host.SetSetting("Debug Messages in Eventlog", 1);
    LM_Phapi::LMRegisterAPI(&host);
    EXPECT_TRUE(theLM_Phapi.DebugMessages());
}

// One counter for each callback, starting at zero because the array is static. Callbacks take no
// argument, so the template below makes a separate function for each index.
int g_calls[11];
template <int N>
void Callback()
{
    ++g_calls[N];
}

TEST(PhapiCallbacks, RunInOrderUpToTen)
{
    LM_Phapi::ResetForTest();
    ose_sim::ConsoleClear();
    void (*fns[])() = {Callback<0>, Callback<1>, Callback<2>, Callback<3>, Callback<4>, Callback<5>,
                       Callback<6>, Callback<7>, Callback<8>, Callback<9>, Callback<10>};
    // Callbacks are stored before any host exists and run at registration. There are ten places:
    // the eleventh is dropped with a console message, not an error, and its counter stays at 0.
    for (auto* f : fns) LM_Phapi::InitCallbackSet(f);
    EXPECT_TRUE(testsupport::ConsoleHas("LM_Phapi::InitCallbackSet: Max exceeded"));
    sim::BasicBoard board;
    sim::SimHost host;
    host.AttachBoard(&board);
    LM_Phapi::LMRegisterAPI(&host);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(g_calls[i], 1) << i;
    EXPECT_EQ(g_calls[10], 0);
    // The index in the message counts from 0, so 9 is the tenth and last callback.
    EXPECT_TRUE(testsupport::ConsoleHas("LM_Phapi: InitializeCallBack_9"));
    LM_Phapi::ResetForTest();
}

TEST(PhapiNoHost, ErrorsNeverReturnIntoTheirCaller)
{
    LM_Phapi::ResetForTest();
    ose_sim::ConsoleClear();
    // With no host to pass the error to, the text goes to the console and LmFatalError is thrown,
    // so control still does not come back to the code that raised it.
    EXPECT_THROW(ExcErrorMsg(32, 77, "unit", "assert failed: x"), LmFatalError);
    EXPECT_TRUE(testsupport::ConsoleHas("Error at unit line 77: assert failed: x"));
    // A null text is allowed; the message then ends after the line number.
    EXPECT_THROW(theLM_Phapi.ExceptionThrow(39, 5, "unit", nullptr), LmFatalError);
    EXPECT_TRUE(testsupport::ConsoleHas("Error at unit line 5"));
    // A pool overflow without a host must not hand out memory past the pool.
    EXPECT_THROW(LM_Phapi::AlignedBufGet(20000), LmFatalError);
    EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0);
}

TEST_F(PhapiTest, ExcErrorMsgGoesToTheHost)
{
    sim::HostError e = ExpectError([] { ExcErrorMsg(553, 12, "bbm\\Unit", "No enough memory allocated"); });
    EXPECT_EQ(e.code, 553);
    // The arguments are code, line, file, text. Swapping the two numbers would still compile, so
    // each field is checked by itself.
    EXPECT_EQ(e.line, 12);
    EXPECT_EQ(e.file, "bbm\\Unit");
    EXPECT_EQ(e.text, "No enough memory allocated");
}

}  // namespace
