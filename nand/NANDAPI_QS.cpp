// The Quickstride FPGA's page RAM and the board's mass-storage engine that
// streams the image into it.
#include <cstdio>
#include <initializer_list>

#include "ExcErrorMsg.h"
#include "LM_Phapi.h"
#include "NANDAPI.h"
#include "ose.h"

// Runs two hardware engines through memory-mapped registers: the page state machine, which
// programs or compares a page from the page RAM, and the mass-storage engine, which loads image
// pages into that RAM. A load begins in one of the SD_MassStorageLoad forms and ends in
// SD_MassStorageWaitDone, which polls the busy bit and then tests the error bits. Page count, wrap
// mode, buffer choice, multiplexer and start bit share one control register, so each method
// changes its own bits and keeps the rest. Problems are reported by exception or error message,
// not by return value.
static const char* const kSrc = "nand\\NANDAPI_QS";

namespace {
// Mass-storage control and status register.
constexpr std::uint32_t MS_MUX_MASK = 0xC0000000;
constexpr std::uint32_t MS_MUX_SM = 0x80000000;
constexpr std::uint32_t MS_PAGES_MASK = 0x3F000000;
constexpr unsigned MS_PAGES_SHIFT = 24;
constexpr std::uint32_t MS_WRAP = 0x00800000;
constexpr std::uint32_t MS_LOAD = 0x00020000;
constexpr std::uint32_t MS_CUR_BUFFER = 0x00004000;
constexpr std::uint32_t MS_ERROR1 = 0x00000800;
constexpr std::uint32_t MS_ERROR2 = 0x00001000;
constexpr std::uint32_t MS_ERROR3 = 0x00002000;
constexpr std::uint32_t MS_BUSY = 0x00000400;
constexpr unsigned MS_MAX_PAGES = 64;

constexpr unsigned long LOAD_POLLS = 750000;
constexpr int ADDR_BUSY_CHECKS = 10;
constexpr int ADDR_READBACKS = 10000;
}  // namespace

void NANDHardwareAPI::QS_Throw(int line, const char* text)
{
    m_pAPI->ExceptionThrow(553, line, kSrc, text);
}

// Takes length in bus units but byteAddr in bytes. On a 16-bit bus a length of 1024 puts 2048 into
// the mass-storage length registers and 1024 into the start register, while a byte address of 512
// becomes offset 256.
void NANDHardwareAPI::QS_StartOp(AlgorithmTypes::DEV_OP_E op, unsigned long length, unsigned long byteAddr,
                                 bool firstForm, bool setLength, bool useOffset)
{
    LM_ASSERT(op == AlgorithmTypes::DEV_OP_PROGRAM || op == AlgorithmTypes::DEV_OP_VERIFY ||
              op == AlgorithmTypes::DEV_OP_BLANKCHECK);
    if (m_pSMCtrlReg.Read() & SM_BUSY) ExcErrorMsg(32, __LINE__, kSrc, "QS_StartOp: SM is busy!");
    const bool wide = m_ucDataWidth == 16;
    if (setLength) {
        const std::uint32_t l = static_cast<std::uint32_t>(wide ? length * 2 : length);
        m_pMSLen1Reg = l;
        m_pMSLen2Reg = l;
    }
    m_SM_START_ADDR_REG = static_cast<std::uint32_t>(length & 0xFFFF) | (useOffset ? SM_USE_BUFFER1 : 0);
    // The wrap to the page RAM size is done on the byte address, so it must come before the
    // halving that turns it into a word offset.
    std::uint32_t offset = static_cast<std::uint32_t>(byteAddr % QS_PAGE_RAM_SIZE);
    if (wide) offset /= 2;
    m_pQSOffsetReg = offset;
    // The start bit goes out last, as length, buffer choice and offset must be in place when the
    // state machine begins.
    if (op == AlgorithmTypes::DEV_OP_PROGRAM)
        m_pSMCtrlReg.SetBits(SM_START_WRITE);
    else
        m_pSMCtrlReg.SetBits(firstForm ? SM_START_COMPARE1 : SM_START_COMPARE2);
}

// Copies by whole 32-bit words, hence the demand that count and address are multiples of 4. A
// count of 0 copies nothing, but with setLength it still writes 0 to both length registers.
void NANDHardwareAPI::QS_CopyBRAMBuffer(unsigned char* dst, unsigned long nBytes, unsigned long byteAddr,
                                        bool setLength)
{
    if (nBytes % 4) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: (nBytes%4)==0");
    if (byteAddr % 4) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: (byte_addr%4)==0");
    if (setLength) {
        m_pMSLen1Reg = static_cast<std::uint32_t>(nBytes);
        m_pMSLen2Reg = static_cast<std::uint32_t>(nBytes);
    }
    const hw::Reg32 window(QS_WINDOW_ADDR);
    for (unsigned long i = 0; i < nBytes; i += 4, byteAddr += 4) {
        // The copy wraps from the end of the page RAM to its start.
        const std::uint32_t w = window[(byteAddr % QS_PAGE_RAM_SIZE) / 4];
        // The most significant byte comes first whatever the CPU's byte order: the word 0x12345678
        // is stored as 12 34 56 78.
        dst[i] = static_cast<unsigned char>(w >> 24);
        dst[i + 1] = static_cast<unsigned char>(w >> 16);
        dst[i + 2] = static_cast<unsigned char>(w >> 8);
        dst[i + 3] = static_cast<unsigned char>(w);
    }
}

// The register takes twice the address, and the read-back drops its low three bits. The address
// must therefore be a multiple of 4: 0x100 is written as 0x200 and compares equal, while 2 gives
// 4, reads back as 0 and raises.
void NANDHardwareAPI::QS_MassStorageSetBRAMAddr(unsigned long addr)
{
    char text[32];
    if (m_pMSCtrlReg.Read() & MS_BUSY) QS_Throw(__LINE__, "SM_BUSY\n");
    const std::uint32_t want = static_cast<std::uint32_t>(addr * 2);
    m_pMSAddrReg = want;
    // Writing the address must not set the engine going, so the busy bit has to stay clear over
    // ten reads in a row.
    for (int i = 0; i < ADDR_BUSY_CHECKS; ++i) {
        if (m_pMSCtrlReg.Read() & MS_BUSY) {
            std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", i);
            QS_Throw(__LINE__, text);
        }
    }
    // One good read-back is not enough: the first of the 10000 reads that differs raises with its
    // index.
    for (int i = 0; i < ADDR_READBACKS; ++i) {
        if ((m_pMSAddrReg.Read() & ~7u) != want) {
            std::snprintf(text, sizeof text, "i=%03d\n", i);
            QS_Throw(__LINE__, text);
        }
    }
}

void NANDHardwareAPI::QS_MassStorageSetAddrWrapMode(int on)
{
    if (on)
        m_pMSCtrlReg.SetBits(MS_WRAP);
    else
        m_pMSCtrlReg.ClearBits(MS_WRAP);
}

unsigned char NANDHardwareAPI::QS_MassStorageGetCurrentBRAMBuffer()
{
    return (m_pMSCtrlReg.Read() & MS_CUR_BUFFER) ? 1 : 0;
}

// Both multiplexer bits are cleared before the choice is made, so 0 needs no further write. The
// value 2 sits in the top two bits as 0x80000000; other values are refused with the field already
// cleared.
void NANDHardwareAPI::QS_SetBRAM_Mux(int mux)
{
    m_pMSCtrlReg.ClearBits(MS_MUX_MASK);
    if (mux == 0) return;
    if (mux != 2) ExcErrorMsg(32, __LINE__, kSrc, "assert failed: false");
    m_pMSCtrlReg.SetBits(MS_MUX_SM);
}

void NANDHardwareAPI::QS_DataInputSel(int sel)
{
    if (sel == 0)
        m_pSMCtrlReg.ClearBits(SM_INPUT_SEL);
    else if (sel == 1)
        m_pSMCtrlReg.SetBits(SM_INPUT_SEL);
    else
        ExcErrorMsg(32, __LINE__, kSrc, "assert failed: false");
}

void NANDHardwareAPI::QS_Reset()
{
    // Wrap mode goes off first; SM_ResetSwitchMask then also returns the input select and the
    // multiplexer to 0.
    QS_MassStorageSetAddrWrapMode(0);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(16);
}

static std::uint32_t WithPages(std::uint32_t ctrl, int n)
{
    // The field stores the count less one so that 64 fits in six bits: 1 page gives 0, 16 give
    // 0x0F000000 and 64 give 0x3F000000.
    return (ctrl & ~MS_PAGES_MASK) | ((static_cast<std::uint32_t>(n - 1) << MS_PAGES_SHIFT) & MS_PAGES_MASK);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int n)
{
    // The field holds 1 to 64 pages; anything else would load a wrong amount.
    LM_ASSERT(n >= 1 && n <= static_cast<int>(MS_MAX_PAGES));
    m_pMSCtrlReg = WithPages(m_pMSCtrlReg, n);
}

void NANDHardwareAPI::SD_MassStorageLoad(int n)
{
    // The busy test and the new value use the same single read of the register.
    const std::uint32_t ctrl = m_pMSCtrlReg;
    if (ctrl & MS_BUSY) m_pAPI->ExceptionThrow(553, __LINE__, kSrc, nullptr);
    LM_ASSERT(n >= 1 && n <= static_cast<int>(MS_MAX_PAGES));
    m_pMSCtrlReg = WithPages(ctrl, n) | MS_LOAD;
}

void NANDHardwareAPI::SD_MassStorageLoad(bool second)
{
    // The page count field is kept, so this form loads as many pages as were last set.
    const std::uint32_t ctrl = m_pMSCtrlReg;
    m_pMSCtrlReg = (second ? (ctrl | MS_CUR_BUFFER) : (ctrl & ~MS_CUR_BUFFER)) | MS_LOAD;
}

void NANDHardwareAPI::SD_MassStorageWaitDone()
{
    std::uint32_t s = 0;
    unsigned long i = 0;
    // Leaving by break keeps i below LOAD_POLLS even when the last poll succeeds, so equality
    // after the loop means a time-out.
    for (; i < LOAD_POLLS; ++i) {
        s = m_pMSCtrlReg;
        if (!(s & MS_BUSY)) break;
    }
    if (i == LOAD_POLLS) m_pAPI->ExceptionThrow(553, __LINE__, kSrc, nullptr);
    // The error bits are taken from the same read that showed the engine idle, not from a new one.
    for (std::uint32_t flag : {MS_ERROR1, MS_ERROR2, MS_ERROR3})
        if (s & flag) m_pAPI->ExceptionThrow(553, __LINE__, kSrc, nullptr);
}
