// The programmer-hardware service object: the registered host interface,
// FPGA register and port pointers, controller-board type and FPGA wait
// states, the active-lane mask, per-socket failure records, error raising
// and the module's last-in-first-out object pool.
#pragma once
#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "ExcErrorMsg.h"
#include "HwReg.h"
#include "ProgAPI.h"

class BadBlockMgr;
class HXAlgorithm;

class LM_Phapi {
public:
    static constexpr int MAX_SOCKET_NUM = 4;
    static constexpr std::size_t POOL_SIZE = 14336;
    static constexpr int POOL_MAX_ELEMENTS = 13;
    static constexpr int MAX_INIT_CALLBACKS = 10;
    static constexpr std::uint32_t FPGA_WINDOW_BASE = 0xFA400000u;
    // MPC8xx memory controller, offsets in the internal memory map.
    static constexpr std::uintptr_t IMMR_BR0 = 0x100;
    static constexpr std::uintptr_t IMMR_OR0 = 0x104;
    static constexpr std::uintptr_t IMMR_BR3 = 0x118;
    static constexpr std::uintptr_t IMMR_OR3 = 0x11C;

    constexpr LM_Phapi() = default;

    static void LMRegisterAPI(FlashProgAPI* api);
    void Initialize();

    // Bit i: lane i present and enabled.
    unsigned ActiveDUTMaskGet();
    void SetNandLegacyMode(bool on);
    void SetFPGAAccessWS(int n);

    void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, unsigned char mask, std::uint64_t value);
    void SocketFailStatusGet(int n, AlgorithmTypes::DEV_OP_E& op, std::uint64_t& value);
    void SocketFailStatusClear();

    static void* AlignedBufGet(unsigned size);
    static void AlignedBufFree(void* p);
    // Blocks handed out by the pool (for diagnostics and tests).
    static int AlignedBufCount() { return pPSCurPtrNum; }

    [[noreturn]] void ExceptionThrow(int code, int line, const char* file, const char* text);
    static void InitCallbackSet(void (*fn)());

    int BoardType() const { return m_nBoardType; }
    int StartupWaitStates() const { return m_nWaitStates; }
    bool DebugMessages() const { return m_bDebugMsg; }

    // FPGA registers and ports, filled by Initialize.
    hw::Reg16 m_pReg6;        // lane control; bits 12-15: active lanes
    hw::Reg16 m_pReg5;
    hw::Reg32 m_pReg8;
    hw::Reg16 m_pReg21;
    hw::Reg16 m_pReg26;       // mode; 0x10: NAND legacy mode
    hw::Reg32 m_pReg12;       // FPGA version: bits 0-15 version, 24-31 revision
    hw::Reg16 m_pRegDerived;  // register 6's address with low 16 bits 0x000C
    hw::Reg16 m_pSinglePort;
    hw::Reg16 m_pGangPort;
    hw::Reg16 m_pComparePort;
    hw::Reg16 m_pCompareMaskPort;

    static bool m_initialized;
    static FlashProgAPI* m_flashapi_p;
    static BadBlockMgr* m_BBMgr_p;
    static HXAlgorithm* m_HXAlg_p;

    // Forgets the host and everything set up for it (for a module restart).
    static void ResetForTest();

private:
    struct FailRecord {
        AlgorithmTypes::DEV_OP_E op;
        std::uint64_t value;
    };

    int m_nWaitStates = 8;
    int m_nBoardType = 0;
    bool m_bDebugMsg = false;
    FailRecord m_Fail[MAX_SOCKET_NUM] = {};

    static void (*InitializeCallBacks[MAX_INIT_CALLBACKS])();
    static int nNumInitCB;

    alignas(8) static unsigned char PsHeapBuff[POOL_SIZE];
    static unsigned char* pPsElements[POOL_MAX_ELEMENTS + 1];
    static int pPSCurPtrNum;
};

extern LM_Phapi theLM_Phapi;
