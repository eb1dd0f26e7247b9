#include "LM_Phapi.h"

#include <cstdio>
#include <initializer_list>

#include "ose.h"

static const char* const kSrc = "module\\LM_Phapi";

// Constant-initialised, so it exists before any static initialiser runs
// (the scheme registrations among them).
constinit LM_Phapi theLM_Phapi;

bool LM_Phapi::m_initialized = false;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;
HXAlgorithm* LM_Phapi::m_HXAlg_p = nullptr;
void (*LM_Phapi::InitializeCallBacks[MAX_INIT_CALLBACKS])() = {};
int LM_Phapi::nNumInitCB = 0;
alignas(8) unsigned char LM_Phapi::PsHeapBuff[POOL_SIZE];
unsigned char* LM_Phapi::pPsElements[POOL_MAX_ELEMENTS + 1] = {};
int LM_Phapi::pPSCurPtrNum = 0;

namespace {
// Pool blocks start on 8-byte boundaries: the objects placed there hold
// 64-bit members, which need that alignment on the target and here.
constexpr std::uintptr_t kPoolAlign = 8;

unsigned char* AlignUp(unsigned char* p)
{
    auto v = reinterpret_cast<std::uintptr_t>(p);
    v = (v + kPoolAlign - 1) & ~(kPoolAlign - 1);
    return reinterpret_cast<unsigned char*>(v);
}
}  // namespace


void LM_Phapi::LMRegisterAPI(FlashProgAPI* api)
{
    if (!api) return;
    m_flashapi_p = api;
    if (!m_initialized) theLM_Phapi.Initialize();
}

void LM_Phapi::Initialize()
{
    FlashProgAPI* host = m_flashapi_p;
    if (!host) {
        // Nothing to read the addresses from yet; a later call sets it up.
        dbgprintf("LM_Phapi::Initialize: no host interface\n");
        return;
    }
    m_pReg6 = hw::Reg16(host->FPGARegAddrGet(6));
    m_pReg5 = hw::Reg16(host->FPGARegAddrGet(5));
    m_pReg26 = hw::Reg16(host->FPGARegAddrGet(26));
    m_pReg12 = hw::Reg32(host->FPGARegAddrGet(12));
    m_pRegDerived = hw::Reg16((m_pReg6.Addr() & ~static_cast<std::uintptr_t>(0xFFFF)) | 0x000C);
    m_pSinglePort = hw::Reg16(host->SinglePortAddrGet());
    m_pGangPort = hw::Reg16(host->GangPortAddrGet());
    m_pComparePort = hw::Reg16(host->ComparePortAddrGet());
    m_pCompareMaskPort = hw::Reg16(host->Aux2PortAddrGet());
    m_pReg8 = hw::Reg32(host->FPGARegAddrGet(8));
    m_pReg21 = hw::Reg16(host->FPGARegAddrGet(21));

    const std::uintptr_t immr = hw::ImmrGet();
    const std::uint32_t br3 = hw::Reg32(immr + IMMR_BR3);
    if ((br3 & 0xFFF00000u) == FPGA_WINDOW_BASE) {
        m_nBoardType = 1;
        m_nWaitStates = static_cast<int>((hw::Reg32(immr + IMMR_OR3).Read() >> 4) & 0xF);
    } else {
        const std::uint32_t br0 = hw::Reg32(immr + IMMR_BR0);
        if ((br0 & 0xFFF00000u) == FPGA_WINDOW_BASE) {
            m_nBoardType = 2;
            m_nWaitStates = static_cast<int>((hw::Reg32(immr + IMMR_OR0).Read() >> 4) & 0xF);
        } else {
            m_nBoardType = 0;
            ExceptionThrow(37, __LINE__, kSrc, "unable to determine Controller Board type");
        }
    }

    unsigned long value = 0;
    if (host->SettingValueGet("Debug Messages in Eventlog", &value)) m_bDebugMsg = value != 0;

    SocketFailStatusClear();
    m_initialized = true;

    for (int i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        if (InitializeCallBacks[i]) InitializeCallBacks[i]();
    }
}

unsigned LM_Phapi::ActiveDUTMaskGet()
{
    return (static_cast<unsigned>(m_pReg6.Read()) >> 12) & 0xF;
}

void LM_Phapi::SetNandLegacyMode(bool on)
{
    if (on)
        m_pReg26.SetBits(0x10);
    else
        m_pReg26.ClearBits(0x10);
}

void LM_Phapi::SetFPGAAccessWS(int n)
{
    if (m_nBoardType == 0) ExceptionThrow(37, __LINE__, kSrc, "unknown Controller Board type");
    if (n == -1) {
        n = m_nWaitStates;
        if (n < 0 || n > 15) ExceptionThrow(39, __LINE__, kSrc, nullptr);
    } else if (n < 0 || n > 15) {
        ExceptionThrow(39, __LINE__, kSrc, nullptr);
    }
    const std::uintptr_t immr = hw::ImmrGet();
    const hw::Reg32 orx(immr + (m_nBoardType == 1 ? IMMR_OR3 : IMMR_OR0));
    std::uint32_t v = orx;
    v = (v & ~0xF0u) | (static_cast<std::uint32_t>(n) << 4);
    orx = v;
    if (m_nBoardType == 1) {
        v = orx;
        if (v & 0x8000u) {
            dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
            orx = v & ~0x8000u;
        }
    }
}

void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, unsigned char mask, std::uint64_t value)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (mask & (1u << i)) m_Fail[i] = {op, value};
}

void LM_Phapi::SocketFailStatusGet(int n, AlgorithmTypes::DEV_OP_E& op, std::uint64_t& value)
{
    if (n < 0) ExceptionThrow(32, __LINE__, kSrc, "assert failed: nDUT>=0");
    if (n >= MAX_SOCKET_NUM) ExceptionThrow(32, __LINE__, kSrc, "assert failed: nDUT<MAX_SOCKET_NUM");
    op = m_Fail[n].op;
    value = m_Fail[n].value;
}

void LM_Phapi::SocketFailStatusClear()
{
    for (auto& r : m_Fail) r = {AlgorithmTypes::DEV_OP_NONE, 0};
}

void* LM_Phapi::AlignedBufGet(unsigned size)
{
    if (pPSCurPtrNum == 0) pPsElements[0] = AlignUp(PsHeapBuff);
    if (pPSCurPtrNum >= POOL_MAX_ELEMENTS)
        theLM_Phapi.ExceptionThrow(31, __LINE__, kSrc, "too many elements allocated");
    if (size == 0) size = 1;
    unsigned char* start = pPsElements[pPSCurPtrNum];
    const std::uintptr_t room = static_cast<std::uintptr_t>(PsHeapBuff + POOL_SIZE - start);
    if (size > room || AlignUp(start + size) > PsHeapBuff + POOL_SIZE) {
        char text[64];
        std::snprintf(text, sizeof text, "unable to alloc %d bytes", static_cast<int>(size));
        theLM_Phapi.ExceptionThrow(31, __LINE__, kSrc, text);
    }
    ++pPSCurPtrNum;
    pPsElements[pPSCurPtrNum] = AlignUp(start + size);
    return start;
}

void LM_Phapi::AlignedBufFree(void* p)
{
    // Only the newest block can go back; anything else would release a live one.
    if (pPSCurPtrNum == 0)
        theLM_Phapi.ExceptionThrow(32, __LINE__, kSrc, "assert failed: pPSCurPtrNum>0");
    if (p != pPsElements[pPSCurPtrNum - 1])
        theLM_Phapi.ExceptionThrow(32, __LINE__, kSrc, "assert failed: p==pPsElements[pPSCurPtrNum-1]");
    --pPSCurPtrNum;
}

void LM_Phapi::ExceptionThrow(int code, int line, const char* file, const char* text)
{
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, text);
    if (text)
        dbgprintf("Error at %s line %d: %s\n", file, line, text);
    else
        dbgprintf("Error at %s line %d\n", file, line);
    // No host to take the error: never carry on in the code that raised it.
    throw LmFatalError{code, line, file};
}

void LM_Phapi::InitCallbackSet(void (*fn)())
{
    if (nNumInitCB >= MAX_INIT_CALLBACKS) {
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
        return;
    }
    InitializeCallBacks[nNumInitCB++] = fn;
}

void LM_Phapi::ResetForTest()
{
    m_initialized = false;
    m_flashapi_p = nullptr;
    m_BBMgr_p = nullptr;
    m_HXAlg_p = nullptr;
    nNumInitCB = 0;
    for (auto& cb : InitializeCallBacks) cb = nullptr;
    pPSCurPtrNum = 0;
    theLM_Phapi.m_nBoardType = 0;
    theLM_Phapi.m_nWaitStates = 8;
    theLM_Phapi.m_bDebugMsg = false;
    for (hw::Reg16* r : {&theLM_Phapi.m_pReg6, &theLM_Phapi.m_pReg5, &theLM_Phapi.m_pReg21, &theLM_Phapi.m_pReg26,
                         &theLM_Phapi.m_pRegDerived, &theLM_Phapi.m_pSinglePort, &theLM_Phapi.m_pGangPort,
                         &theLM_Phapi.m_pComparePort, &theLM_Phapi.m_pCompareMaskPort})
        *r = hw::Reg16();
    theLM_Phapi.m_pReg8 = hw::Reg32();
    theLM_Phapi.m_pReg12 = hw::Reg32();
    theLM_Phapi.SocketFailStatusClear();
}

void ExcErrorMsg(int code, int line, const char* file, const char* text)
{
    if (!LM_Phapi::m_initialized && LM_Phapi::m_flashapi_p) theLM_Phapi.Initialize();
    theLM_Phapi.ExceptionThrow(code, line, file, text);
}
