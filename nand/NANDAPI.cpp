#include "NANDAPI.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <new>

#include "ExcErrorMsg.h"
#include "LM_Phapi.h"
#include "ose.h"

static const char* const kSrc = "nand\\NANDAPI";

namespace {

constexpr std::uint32_t CTRL_DATA_DRIVE = 0x40;   // register 4: engine drives the data lines
constexpr std::uint32_t SETUP_STATIC_DRIVE = 0x40;  // register 8, while SetDataPins runs
constexpr std::uint16_t MODE_NAND = 0x100;        // register 26

// Feeds fn(k, datum) for every datum of a buffer in memory order. An
// aligned buffer whose length is a whole number of 32-bit words is fetched
// one word at a time; the data come out the same either way.
template <typename T, typename Fn>
void ForEachDatum(const T* buf, unsigned long n, Fn fn)
{
    constexpr unsigned kPerWord = 4 / sizeof(T);
    constexpr unsigned kBits = 8 * sizeof(T);
    constexpr std::uint32_t kMask = (std::uint32_t{1} << kBits) - 1;
    if ((reinterpret_cast<std::uintptr_t>(buf) & 3) == 0 && n % kPerWord == 0) {
        for (unsigned long k = 0; k < n; k += kPerWord) {
            std::uint32_t w;
            std::memcpy(&w, buf + k, 4);
            for (unsigned i = 0; i < kPerWord; ++i) {
                // The datum at the lowest address is the word's high end on a
                // big-endian CPU, its low end otherwise.
                const unsigned shift =
                    std::endian::native == std::endian::big ? (kPerWord - 1 - i) * kBits : i * kBits;
                fn(k + i, (w >> shift) & kMask);
            }
        }
        return;
    }
    for (unsigned long k = 0; k < n; ++k) fn(k, buf[k]);
}

}  // namespace

// ---- life cycle ----

NANDHardwareAPI* NANDHardwareAPI::CreateObj()
{
    void* block = LM_Phapi::AlignedBufGet(sizeof(NANDHardwareAPI));
    return new (block) NANDHardwareAPI();
}

void NANDHardwareAPI::DeleteObj()
{
    this->~NANDHardwareAPI();
    LM_Phapi::AlignedBufFree(this);
}

NANDHardwareAPI::NANDHardwareAPI() = default;

NANDHardwareAPI::~NANDHardwareAPI()
{
    // An object that never finished Initialize has no register map to restore.
    if (!m_bInitialized) return;
    try {
        RestoreHWDefaults();
    } catch (...) {
        dbgprintf("NANDHardwareAPI: restoring the hardware defaults failed\n");
    }
}

int NANDHardwareAPI::Initialize(FlashProgAPI* api, bool nandMode)
{
    m_bNandMode = nandMode;
    m_pAPI = api;
    if (!api) return 1;
    m_bInitialized = false;

    m_pSinglePort = hw::Reg16(api->SinglePortAddrGet());
    m_pGangPort = hw::Reg16(api->GangPortAddrGet());
    m_pComparePort = hw::Reg16(api->ComparePortAddrGet());
    m_pCtrlReg = hw::Reg32(api->FPGARegAddrGet(4));
    for (int i = 0; i < MAX_LANES; ++i) m_pDutAddrReg[i] = hw::Reg16(api->FPGARegAddrGet(i));
    for (int i = 0; i < MAX_LANES; ++i) m_pDutDataReg[i] = hw::Reg16(api->FPGARegAddrGet(13 + i));
    m_pDataSelReg = hw::Reg16(api->FPGARegAddrGet(7));
    m_pModeReg = hw::Reg16(api->FPGARegAddrGet(26));
    m_pPinModeReg = hw::Reg16(api->FPGARegAddrGet(21));
    m_pNandSetupReg = hw::Reg32(api->FPGARegAddrGet(8));
    m_pNandSetup2Reg = hw::Reg16(api->FPGARegAddrGet(9));
    m_pExtPinCfgReg = hw::Reg16(api->FPGARegAddrGet(5));

    const std::uintptr_t b = m_pCtrlReg.Addr() & ~static_cast<std::uintptr_t>(0xFFFF);
    m_pSMCtrlReg = hw::Reg32(b + 0x80);
    m_SM_COUNT_REG = hw::Reg32(b + 0x84);
    m_SM_START_ADDR_REG = hw::Reg32(b + 0x88);
    m_SM_COMP_Q_REG = hw::Reg32(b + 0x8C);
    m_pSwitchMask1Reg = hw::Reg32(b + 0x90);
    m_pSwitchMask2Reg = hw::Reg32(b + 0x94);
    m_pSwitchMask3Reg = hw::Reg32(b + 0x98);
    m_pPinSwitchReg = hw::Reg32(b + 0xA0);
    m_pBitErrReg = hw::Reg32(b + 0xA4);
    m_pExtPinLevelReg = hw::Reg32(b + 0xA8);
    m_SM_BUSYWAIT_REG = hw::Reg32(b + 0xAC);
    m_pQSOffsetReg = hw::Reg32(b + 0xB0);
    m_pMSAddrReg = hw::Reg32(b + 0x250);
    m_FPGA_BRAM_p = hw::Reg32(b + 0x10000);
    m_pSMAddrRAM = hw::Reg32(b + 0x12000);
    m_FPGA_BRAM3_p = hw::Reg32(b + 0x14000);
    m_pMSCtrlReg = hw::Reg32(MS_CTRL_ADDR);
    m_pMSLen1Reg = hw::Reg32(MS_LEN1_ADDR);
    m_pMSLen2Reg = hw::Reg32(MS_LEN2_ADDR);

    // The service object owns the chip select's wait states: set it up and
    // put the wait states in place before the first FPGA read.
    if (!LM_Phapi::m_initialized) theLM_Phapi.Initialize();
    theLM_Phapi.SetFPGAAccessWS(-1);

    const std::uint32_t ver = hw::Reg32(api->FPGARegAddrGet(12));
    const unsigned v = ver & 0xFFFF;
    const unsigned r = (ver >> 24) & 0xFF;
    m_wFPGAVersion = static_cast<std::uint16_t>(v);
    m_bSpeedUp = false;
    m_ucFPGARevision = 0;
    m_ucQSRevision = 0;

    char text[128];
    std::snprintf(text, sizeof text, "FPGA version (0x%X; revision %d)\n", v, static_cast<int>(r));
    dbgprintf("%s", text);
    api->EvtLogPost(text);

    auto obsolete = [&]() {
        std::snprintf(text, sizeof text, "obsolete FPGA revision 0x%X", r);
        dbgprintf("%s\n", text);
        ExcErrorMsg(32, __LINE__, kSrc, text);
    };

    if ((v & 0xF000) == 0) {
        if (v < 8) {
            std::snprintf(text, sizeof text,
                          "I expect to see a standard FPGA version 8 or higher, but this is version 0x%X\n", v);
            api->EvtLogPost(text);
            api->ExceptionThrow(553, __LINE__, kSrc, "wrong FPGA version");
        }
        std::snprintf(text, sizeof text, "Using standard FPGA (0x%X)\n", v);
        api->EvtLogPost(text);
    } else if (v == 0xF019) {
        std::snprintf(text, sizeof text, "Using Nandx16 TSOP FPGA (0x%X)\n", v);
        api->EvtLogPost(text);
    } else if (v == 0xF110 || v == 0xF111) {
        std::snprintf(text, sizeof text, "Using Nand accelerated FPGA (0x%X; revision %d)\n", v, static_cast<int>(r));
        api->EvtLogPost(text);
        m_bSpeedUp = true;
        m_ucFPGARevision = static_cast<std::uint8_t>(r);
        if (r < 3) obsolete();
    } else if (v == 0xF112) {
        std::snprintf(text, sizeof text, "Using Nand-QS FPGA (0x%X; revision %d)\n", v, static_cast<int>(r));
        api->EvtLogPost(text);
        m_bSpeedUp = true;
        m_ucQSRevision = static_cast<std::uint8_t>(r);
        m_ucFPGARevision = 0;
        if (r < 2) obsolete();
        m_FPGA_BRAM_p = hw::Reg32(b + 0x18000);
        m_FPGA_BRAM3_p = hw::Reg32(b + 0x1A400);
        if (m_FPGA_BRAM3_p.Addr() - m_FPGA_BRAM_p.Addr() != QS_PAGE_RAM_SIZE / 2)
            ExcErrorMsg(32, __LINE__, kSrc,
                        "assert failed: (DWORD)m_FPGA_BRAM3_p - (DWORD)m_FPGA_BRAM_p == QS_PAGE_RAM_SIZE/2");
    }
    // Any other FPGA with bits 12-15 set is taken as a plain one.

    if (m_bSpeedUp) FPGARegisterTest();
    m_bInitialized = true;
    return 0;
}

// ---- pins ----

void NANDHardwareAPI::InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle)
{
    m_pinCE = ce;
    m_pinWE = we;
    m_pinOE = oe;
    m_pinALE = ale;
    m_pinCLE = cle;
    m_dwPinMode = 0;
    m_dwPinFlags = 0;
    m_pPinSwitchReg = 0;
    m_pAPI->PinGroupSet(16);

    if (m_bNandMode) {
        theLM_Phapi.SetNandLegacyMode(true);
        m_pNandSetupReg.SetBits(0x0F);
        m_pNandSetupReg.SetBits(0x30);
        m_pNandSetupReg.ClearBits(0xC0);
        m_pNandSetup2Reg.ClearBits(0x03);
        m_dwCLEMask = 0x10;
        m_dwALEMask = 0x20;
        m_pModeReg.SetBits(MODE_NAND);
        m_dwPinMode = 0xF0;
        m_dwPinFlags = 0;
        if (we != PIN_NAND_WE || oe != PIN_NAND_OE || ale != PIN_NAND_ALE || cle != PIN_NAND_CLE)
            ExcErrorMsg(32, __LINE__, kSrc, nullptr);
    } else {
        if (oe == 5 || oe == 9) {
            m_dwPinFlags |= 0x1;
        } else if (oe == 187) {
            m_pPinModeReg = static_cast<std::uint16_t>((m_pPinModeReg.Read() & 0xF000) | 0x800);
            m_dwPinMode |= 0x08000000;
            m_pPinSwitchReg.SetBits(0x00400000);
        } else {
            m_pAPI->ExceptionThrow(33, __LINE__, kSrc, "unsupported setting for OE pin");
        }

        if (we == 6 || we == 10) {
            m_dwPinFlags |= 0x2;
        } else if (we == 186) {
            m_pPinModeReg = static_cast<std::uint16_t>((m_pPinModeReg.Read() & 0xFC00) | 0x100);
            m_dwPinMode |= 0x04000000;
        } else {
            m_pAPI->ExceptionThrow(33, __LINE__, kSrc, "unsupported setting for WE pin");
        }

        if (m_bSpeedUp) {
            if (ale == 178) {
                m_dwALEMask = 0x40000;
            } else if (ale == 188) {
                m_dwALEMask = 0x10000000;
                m_pPinSwitchReg.SetBits(0x02000000);
            } else if (ale == 190) {
                m_dwALEMask = 0x40000000;
                m_pPinSwitchReg.SetBits(0x20000000);
            } else {
                m_pAPI->ExceptionThrow(33, __LINE__, kSrc, "unsupported setting for ALE pin");
            }
            m_dwPinMode |= m_dwALEMask;
            if (cle == 177) {
                m_dwCLEMask = 0x20000;
            } else if (cle == 189) {
                m_dwCLEMask = 0x20000000;
                m_pPinSwitchReg.SetBits(0x0C000000);
            } else {
                m_pAPI->ExceptionThrow(33, __LINE__, kSrc, "unsupported setting for CLE pin");
            }
            m_dwPinMode |= m_dwCLEMask;
        } else {
            // Pins 160 to 191 are bits 0 to 31 of the control register.
            m_dwALEMask = (ale >= 160 && ale <= 191) ? 1u << (ale - 160) : 0;
            if (!m_dwALEMask) m_pAPI->ExceptionThrow(33, __LINE__, kSrc, "unsupported setting for ALE pin");
            m_dwCLEMask = (cle >= 160 && cle <= 191) ? 1u << (cle - 160) : 0;
            if (!m_dwCLEMask) m_pAPI->ExceptionThrow(33, __LINE__, kSrc, "unsupported setting for CLE pin");
        }

        m_pAPI->PinConfigSet(ale, 1, 0);
        m_pAPI->PinConfigSet(cle, 1, 0);
        m_pAPI->PinConfigSet(ce, 1, 1);
        m_pAPI->PinConfigSet(we, 4, 1);
        m_pAPI->PinConfigSet(oe, 4, 1);
    }
    m_pCtrlReg.ClearBits(m_dwCLEMask);
    m_pCtrlReg.ClearBits(m_dwALEMask);
}

void NANDHardwareAPI::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level)
{
    if (m_bNandMode && pin == PIN_CE) {
        // Chip enable of every socket is an FPGA line: low selects the lanes in the job.
        if (level == PIN_LEVEL_LOW)
            m_pCtrlReg.ClearBits(theLM_Phapi.ActiveDUTMaskGet() & 0xF);
        else if (level == PIN_LEVEL_HIGH)
            m_pCtrlReg.SetBits(0xF);
        else
            m_pAPI->ExceptionThrow(553, __LINE__, kSrc, nullptr);
        return;
    }
    m_pAPI->PinLevelSet(pin, level, 0, 0);
}

void NANDHardwareAPI::SetCLE(bool on)
{
    if (on)
        m_pCtrlReg.SetBits(m_dwCLEMask);
    else
        m_pCtrlReg.ClearBits(m_dwCLEMask);
}

void NANDHardwareAPI::SetALE(bool on)
{
    if (on)
        m_pCtrlReg.SetBits(m_dwALEMask);
    else
        m_pCtrlReg.ClearBits(m_dwALEMask);
}

void NANDHardwareAPI::AddrWriteSet(unsigned short words[4])
{
    for (int i = 0; i < MAX_LANES; ++i) m_pDutAddrReg[i] = words[i];
    const std::uint16_t sel = m_pDataSelReg;
    m_pDataSelReg = 0xFFFF;
    m_pCtrlReg.SetBits(m_dwALEMask);
    m_pGangPort = 0;
    m_pCtrlReg.ClearBits(m_dwALEMask);
    m_pDataSelReg = sel;
    for (int i = 0; i < MAX_LANES; ++i) m_pDutAddrReg[i] = 0;
}

void NANDHardwareAPI::SetDataPins(unsigned short value, bool drive)
{
    if (!m_bNandMode) return;
    m_pCtrlReg.SetBits(CTRL_DATA_DRIVE);
    m_pNandSetupReg.SetBits(SETUP_STATIC_DRIVE);
    if (drive)
        m_pGangPort = value;
    else
        (void)m_pGangPort.Read();
    m_pNandSetupReg.ClearBits(SETUP_STATIC_DRIVE);
}

// ---- data bursts and compares ----

namespace {

// One gang write per datum.
template <typename T>
void WriteBurst(hw::Reg16 port, const T* buf, unsigned long n)
{
    ForEachDatum(buf, n, [port](unsigned long, std::uint32_t v) { port = static_cast<std::uint16_t>(v); });
}

// Each datum into the compare latch and one gang strobe after it; the
// lanes that mismatched on any datum.
template <typename T>
unsigned short CompareBurst(hw::Reg16 latch, hw::Reg16 gang, const T* buf, unsigned long n)
{
    unsigned short flags = 0;
    ForEachDatum(buf, n, [&](unsigned long, std::uint32_t v) {
        latch = static_cast<std::uint16_t>(v);
        flags = static_cast<unsigned short>(flags | gang.Read());
    });
    return flags;
}

}  // namespace

void NANDHardwareAPI::DataWriteBuff8(unsigned char* buf, unsigned long n) { WriteBurst(m_pGangPort, buf, n); }

void NANDHardwareAPI::DataWriteBuff16(unsigned short* buf, unsigned long n) { WriteBurst(m_pGangPort, buf, n); }

unsigned short NANDHardwareAPI::DataCompareBuff8(unsigned char* buf, unsigned long n)
{
    return CompareBurst(m_pComparePort, m_pGangPort, buf, n);
}

unsigned short NANDHardwareAPI::DataCompareBuff16(unsigned short* buf, unsigned long n)
{
    return CompareBurst(m_pComparePort, m_pGangPort, buf, n);
}

namespace {

// One datum of a counting compare: lanes that mismatched and are still
// within the allowance get the differing bits added to their count.
template <std::uint16_t Bits>
inline void CountLanes(unsigned flags, unsigned long k, long allowed, long cnt[4], unsigned long* out,
                       const hw::Reg16& latch, const hw::Reg16 laneData[4])
{
    unsigned counting = 0;
    for (int i = 0; i < 4; ++i)
        if (((flags >> i) & 1) && cnt[i] <= allowed) counting |= 1u << i;
    if (!counting) return;
    const std::uint16_t expected = latch;
    for (int i = 0; i < 4; ++i) {
        if (!((counting >> i) & 1)) continue;
        const std::uint16_t x = static_cast<std::uint16_t>((expected ^ laneData[i].Read()) & Bits);
        cnt[i] += std::popcount(x);
        if (out && cnt[i] > allowed) out[i] = k | (static_cast<unsigned long>(cnt[i]) << 24);
    }
}

unsigned short ExceededMask(const long cnt[4], long allowed)
{
    unsigned short m = 0;
    for (int i = 0; i < 4; ++i)
        if (cnt[i] > allowed) m = static_cast<unsigned short>(m | (1u << i));
    return m;
}

// A counting compare of a buffer: the lanes whose differing bits went
// over the allowance; out[lane], when given, gets the datum index where
// that happened with the count in its top byte.
template <typename T>
unsigned short CountingCompareBurst(hw::Reg16 latch, hw::Reg16 gang, const hw::Reg16 laneData[4], const T* buf,
                                    unsigned long n, long allowed, unsigned long* out)
{
    constexpr std::uint16_t kBits = sizeof(T) == 1 ? 0x00FF : 0xFFFF;
    long cnt[4] = {0, 0, 0, 0};
    ForEachDatum(buf, n, [&](unsigned long k, std::uint32_t v) {
        latch = static_cast<std::uint16_t>(v);
        const unsigned flags = gang.Read();
        if (flags) CountLanes<kBits>(flags, k, allowed, cnt, out, latch, laneData);
    });
    return ExceededMask(cnt, allowed);
}

}  // namespace

unsigned short NANDHardwareAPI::DataCompareBuff8(unsigned char* buf, unsigned long n, int allowed, unsigned long* out)
{
    return CountingCompareBurst(m_pComparePort, m_pGangPort, m_pDutDataReg, buf, n, allowed, out);
}

unsigned short NANDHardwareAPI::DataCompareBuff16(unsigned short* buf, unsigned long n, int allowed,
                                                  unsigned long* out)
{
    return CountingCompareBurst(m_pComparePort, m_pGangPort, m_pDutDataReg, buf, n, allowed, out);
}

// ---- extra pins ----

void NANDHardwareAPI::ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, unsigned char laneMask)
{
    if (!IsDUTSpecificCESupported())
        ExcErrorMsg(32, __LINE__, kSrc, "assert failed: IsDUTSpecificCESupported()==true");
    unsigned shift = 0;
    switch (static_cast<unsigned>(pin)) {
    case 225: shift = 0; break;
    case 226: shift = 4; break;
    case 227: shift = 8; break;
    case 228: shift = 12; break;
    case 4:
    case 8: shift = 16; break;
    case 26: shift = 20; break;
    default: m_pAPI->ExceptionThrow(39, __LINE__, kSrc, nullptr);
    }
    const std::uint32_t bits = static_cast<std::uint32_t>(laneMask & 0xF) << shift;
    if (level == PIN_LEVEL_LOW)
        m_pExtPinLevelReg.ClearBits(bits);
    else if (level == PIN_LEVEL_HIGH)
        m_pExtPinLevelReg.SetBits(bits);
    else
        m_pAPI->ExceptionThrow(39, __LINE__, kSrc, nullptr);
}

void NANDHardwareAPI::ExtPinEnable(bool on)
{
    if (!IsDUTSpecificCESupported())
        ExcErrorMsg(32, __LINE__, kSrc, "assert failed: IsDUTSpecificCESupported()==true");
    if (!on) {
        m_pExtPinCfgReg.ClearBits(0x4000);
        return;
    }
    const std::uint16_t cfg = m_pExtPinCfgReg;
    std::uint32_t levels = 0;
    if (cfg & (1u << 2)) levels |= 0x000F0000;
    if (cfg & (1u << 3)) levels |= 0x0000000F;
    if (cfg & (1u << 4)) levels |= 0x000000F0;
    if (cfg & (1u << 5)) levels |= 0x00000F00;
    if (cfg & (1u << 6)) levels |= 0x0000F000;
    if (cfg & (1u << 15)) levels |= 0x00F00000;
    m_pExtPinLevelReg = levels;
    m_pExtPinCfgReg.SetBits(0x4000);
}

void NANDHardwareAPI::RestoreHWDefaults()
{
    theLM_Phapi.SetNandLegacyMode(false);
    theLM_Phapi.SetFPGAAccessWS(-1);
    m_pAPI->BusTimingSet(0);
    m_pModeReg.ClearBits(MODE_NAND);
    if (m_bSpeedUp) {
        SM_ResetSwitchMask();
        SM_Clear();
    }
}
