// Register and block-RAM self-tests of a speed-up FPGA, run by Initialize
// before any device is touched. Both leave the registers as they found them
// and the RAMs zeroed; a failure asks for a reset of the programmer.
#include <cstdio>

#include "ExcErrorMsg.h"
#include "NANDAPI.h"
#include "ose.h"

// Checks the FPGA by writing changing patterns to its registers and block RAMs and reading them
// back. The register test saves seven registers, runs its rounds, restores them, reports, and then
// calls the RAM test. The RAM test first uses values computed from the word index and then a
// reference block that changes after each round. Both keep a failure code and report it only after
// their clean-up, so the number in the message tells which register or RAM failed.
static const char* const kSrc = "nand\\NANDAPI_SelfTest";

// Writable on purpose: every round moves the patterns on, and later runs in
// the same module life start where the last one stopped.
std::uint16_t NANDHardwareAPI::s_wRegTestPattern[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                                        0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};

namespace {
constexpr int REG_TEST_ROUNDS = 1000;
constexpr int REG_TEST_REGS = 7;
// Each window shifts the patterns by one register. The highest index used is 3 + 6 = 9, inside the
// eleven patterns; adding windows or registers must keep that sum below 11.
constexpr int REG_TEST_WINDOWS = 4;
constexpr unsigned BRAM_ARITH_ROUNDS = 1000;
constexpr unsigned BRAM_COPY_ROUNDS = 100;
constexpr unsigned PAGE_BUF_WORDS = 2048;
constexpr unsigned SM_ADDR_RAM_WORDS = 16;
constexpr unsigned QS_PAGE_RAM_WORDS = NANDHardwareAPI::QS_PAGE_RAM_SIZE / 4;
constexpr std::uint32_t REF_PATTERN[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                          0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};

// True when words 0..n-1 of the RAM hold expected(k); stops at the first mismatch.
template <typename Expected>
bool RamHolds(const hw::Reg32& ram, unsigned n, Expected expected)
{
    for (unsigned k = 0; k < n; ++k)
        if (ram[k].Read() != expected(k)) return false;
    return true;
}

void RamFill(const hw::Reg32& ram, unsigned n, const std::uint32_t* src)
{
    for (unsigned k = 0; k < n; ++k) ram[k] = src[k];
}

void RamZero(const hw::Reg32& ram, unsigned n)
{
    for (unsigned k = 0; k < n; ++k) ram[k] = 0;
}
}  // namespace

void NANDHardwareAPI::FPGARegisterTest()
{
    dbgprintf("FPGARegisterTest\n");
    // The order sets the failure code, which is the index plus one: 1 is the compare port and 7
    // the last set-up register. The compared masks follow the same order.
    const hw::Reg16 regs[REG_TEST_REGS] = {m_pComparePort,   m_pDutAddrReg[0], m_pDutAddrReg[1], m_pDutAddrReg[2],
                                           m_pDutAddrReg[3], m_pDataSelReg,    m_pNandSetup2Reg};
    // Register 9 holds only its low byte.
    const std::uint16_t compared[REG_TEST_REGS] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x00FF};

    std::uint16_t saved[REG_TEST_REGS];
    for (int k = 0; k < REG_TEST_REGS; ++k) saved[k] = regs[k];

    int code = 0;
    std::uint16_t* const pat = s_wRegTestPattern;
    for (int round = 0; round < REG_TEST_ROUNDS; ++round) {
        for (int w = 0; w < REG_TEST_WINDOWS; ++w) {
            // All seven registers are written before the first is read, so a write that spills
            // into another register can show up too.
            for (int k = 0; k < REG_TEST_REGS; ++k) regs[k] = pat[w + k];
            for (int k = 0; k < REG_TEST_REGS; ++k) {
                const std::uint16_t v = regs[k];
                // Only bits set in the mask count. The loop goes on after a mismatch, so the code
                // names the last one found.
                if ((v ^ pat[w + k]) & compared[k]) code = k + 1;
            }
        }
        // Patterns step by one and wrap from 0xFFFF to 0.
        for (auto& p : s_wRegTestPattern) p = static_cast<std::uint16_t>(p + 1);
    }

    // Restoring comes before the report, so the old values are back even when the test failed.
    for (int k = 0; k < REG_TEST_REGS; ++k) regs[k] = saved[k];
    if (code) {
        char text[64];
        std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d\n", code);
        ExcErrorMsg(32, __LINE__, kSrc, text);
    }
    FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM()
{
    dbgprintf("FPGATest_BRAM\n");
    // A Quickstride FPGA is tested as one large page RAM. Otherwise buffer 0 is tested, and the
    // second buffer only from revision 4 on.
    const bool qs = m_ucQSRevision != 0;
    const bool buf1 = !qs && m_ucFPGARevision >= 4;
    const unsigned refWords = qs ? QS_PAGE_RAM_WORDS : 2 * PAGE_BUF_WORDS;

    auto* ref = static_cast<std::uint32_t*>(m_pAPI->MemAlloc(refWords * sizeof(std::uint32_t)));
    if (!ref) m_pAPI->ExceptionThrow(553, __LINE__, kSrc, "No enough memory allocated");
    for (unsigned k = 0; k < refWords; ++k) ref[k] = REF_PATTERN[k % 8];

    int code = 0;
    for (unsigned i = 0; i < BRAM_ARITH_ROUNDS && code == 0; ++i) {
        if (qs) {
            // Values depend on the address: in round 3, word 5 holds 15. Round 0 writes zeros
            // throughout.
            for (unsigned k = 0; k < QS_PAGE_RAM_WORDS; ++k) m_FPGA_BRAM_p[k] = k * i;
            if (!RamHolds(m_FPGA_BRAM_p, QS_PAGE_RAM_WORDS, [i](unsigned k) { return k * i; })) code = 2;
            continue;
        }
        for (unsigned k = 0; k < PAGE_BUF_WORDS; ++k) {
            m_FPGA_BRAM_p[k] = k * i;
            // The second buffer uses i + 1, so its words differ from buffer 0 except at word 0,
            // and two buffers answering to the same memory are noticed.
            if (buf1) m_FPGA_BRAM3_p[k] = k * (i + 1);
        }
        if (!RamHolds(m_FPGA_BRAM_p, PAGE_BUF_WORDS, [i](unsigned k) { return k * i; })) code = 1;
        if (code == 0 && buf1 && !RamHolds(m_FPGA_BRAM3_p, PAGE_BUF_WORDS, [i](unsigned k) { return k * (i + 1); }))
            code = 2;
    }

    std::uint32_t seed = 0x2545F491u;   // xorshift32: any sequence that changes the words will do
    for (unsigned j = 0; j < BRAM_COPY_ROUNDS && code == 0; ++j) {
        auto refAt = [ref](unsigned base) { return [ref, base](unsigned k) { return ref[base + k]; }; };
        if (qs) {
            RamFill(m_FPGA_BRAM_p, QS_PAGE_RAM_WORDS, ref);
            if (!RamHolds(m_FPGA_BRAM_p, QS_PAGE_RAM_WORDS, refAt(0))) code = 3;
        } else {
            RamFill(m_FPGA_BRAM_p, PAGE_BUF_WORDS, ref);
            RamFill(m_pSMAddrRAM, SM_ADDR_RAM_WORDS, ref);
            // The second buffer takes the upper half of the reference block, from word 2048 on,
            // which is why the block is two buffers long.
            if (buf1) RamFill(m_FPGA_BRAM3_p, PAGE_BUF_WORDS, ref + PAGE_BUF_WORDS);
            if (!RamHolds(m_FPGA_BRAM_p, PAGE_BUF_WORDS, refAt(0))) code = 50;
            if (code == 0 && !RamHolds(m_pSMAddrRAM, SM_ADDR_RAM_WORDS, refAt(0))) code = 51;
            if (code == 0 && buf1 && !RamHolds(m_FPGA_BRAM3_p, PAGE_BUF_WORDS, refAt(PAGE_BUF_WORDS))) code = 52;
        }
        // From a non-zero seed xorshift32 does not reach 0, so the addition changes every
        // reference word between rounds.
        for (unsigned k = 0; k < refWords; ++k) {
            seed ^= seed << 13;
            seed ^= seed >> 17;
            seed ^= seed << 5;
            ref[k] += seed;
        }
    }

    RamZero(m_FPGA_BRAM_p, qs ? QS_PAGE_RAM_WORDS : PAGE_BUF_WORDS);
    RamZero(m_pSMAddrRAM, SM_ADDR_RAM_WORDS);
    if (buf1) RamZero(m_FPGA_BRAM3_p, PAGE_BUF_WORDS);
    // The reference block is released before the report, which may leave by exception.
    m_pAPI->MemFree(ref);

    if (code) {
        char text[64];
        std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %d", code);
        ExcErrorMsg(32, __LINE__, kSrc, text);
    }
}
