// The FPGA pin-engine driver: the only code that touches the pin engine.
// It finds out which FPGA is loaded, switches the engine into NAND mode,
// drives chip enable, CLE, ALE and the data lines of up to four sockets at
// once, writes data bursts to all selected sockets and compares read-back
// data with per-socket bit-error counting.
//
// One class, several units: pins and data (NANDAPI.cpp), the page state
// machine (NANDAPI_SM.cpp), the Quickstride mass-storage engine
// (NANDAPI_QS.cpp) and the register and block-RAM self-tests
// (NANDAPI_SelfTest.cpp).
#pragma once
#include <cstdint>

#include "AlgorithmTypes.h"
#include "HwReg.h"
#include "ProgAPI.h"

// Programmer pin identifiers (8: chip enable; 160-191: pin-engine lines).
enum PIN_NAME_E : unsigned {
    PIN_CE = 8,
    PIN_NAND_CLE = 164,
    PIN_NAND_ALE = 165,
    PIN_NAND_WE = 166,
    PIN_NAND_OE = 167,
    PIN_NAND_SE = 169,
};

enum PIN_LEVEL_E : unsigned {
    PIN_LEVEL_LOW = 0,
    PIN_LEVEL_HIGH = 1,
};

class NANDHardwareAPI {
public:
    static constexpr unsigned long QS_PAGE_RAM_SIZE = 0x4800;
    static constexpr int MAX_LANES = 4;

    // The device's bus parameters for the state machine (filled by the engine).
    struct NAND_API_PARMS {
        std::uint32_t dwPageSize;        // bytes per page including the spare area
        std::uint32_t dwNumAddrBytes;    // 3, 4 or 5 address cycles
        std::uint32_t dwDataWidth;       // 8 or 16
        std::uint32_t dwWaitStates;      // 0..7
        bool bTwoByteReadCmd;            // second read command cycle (large page)
        std::uint32_t uSdelayBusyPoll;   // microseconds before busy polling
    };

    // ---- life cycle (objects live in the module pool) ----
    static NANDHardwareAPI* CreateObj();
    void DeleteObj();
    NANDHardwareAPI();
    virtual ~NANDHardwareAPI();
    NANDHardwareAPI(const NANDHardwareAPI&) = delete;
    NANDHardwareAPI& operator=(const NANDHardwareAPI&) = delete;

    // 1 when api is null (nothing done), else 0.
    int Initialize(FlashProgAPI* api, bool nandMode);

    bool SpeedUpInstalled() const { return m_bSpeedUp; }
    bool IsDUTSpecificCESupported() const { return m_bSpeedUp && m_ucFPGARevision >= 5; }
    bool IsQSSupported() const { return m_ucQSRevision >= 2; }

    // ---- pins and data ----
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
    void SetCLE(bool on);
    void SetALE(bool on);
    // One address cycle in which lane i receives words[i].
    void AddrWriteSet(unsigned short words[4]);
    void SetDataPins(unsigned short value, bool drive);
    void DataWriteBuff8(unsigned char* buf, unsigned long n);
    void DataWriteBuff16(unsigned short* buf, unsigned long n);
    // The OR of the gang-port mismatch flags over the buffer.
    unsigned short DataCompareBuff8(unsigned char* buf, unsigned long n);
    unsigned short DataCompareBuff16(unsigned short* buf, unsigned long n);
    // With per-lane bit-error counting: lanes whose count ends above allowed.
    unsigned short DataCompareBuff8(unsigned char* buf, unsigned long n, int allowed, unsigned long* out);
    unsigned short DataCompareBuff16(unsigned short* buf, unsigned long n, int allowed, unsigned long* out);
    void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, unsigned char laneMask);
    void ExtPinEnable(bool on);
    void RestoreHWDefaults();

    // ---- page state machine (NANDAPI_SM.cpp) ----
    void SM_InitNandParameters(NAND_API_PARMS* p);
    void SetFPGADefaults();
    void SM_Clear();
    void SM_SetNandAddr(unsigned long* words, bool second);
    void SM_SetInterleavedVerify(bool on);
    void SM_SetSwitchMask(int mux, int inputSel);
    void SM_ResetSwitchMask();
    void CopyData2BRAM(unsigned char* buf, bool second, unsigned long nBytes);
    void SM_DataWriteBuff8(unsigned long nBytes, bool second);
    int SM_DataCompareBuff8(unsigned long nBytes, bool second, bool firstForm);
    unsigned char SM_ProgData_GetResult();
    unsigned char SM_VerData_GetResult();
    // The page-buffer half in bytes, and whether a page of nBytes fits in
    // one: the engine takes the CPU path for pages that do not.
    unsigned long SM_BRAMHalfBytes() const;
    bool SM_PageFits(unsigned long nBytes) const;

    // ---- Quickstride mass-storage engine (NANDAPI_QS.cpp) ----
    void QS_StartOp(AlgorithmTypes::DEV_OP_E op, unsigned long length, unsigned long byteAddr, bool firstForm,
                    bool setLength, bool useOffset);
    void QS_CopyBRAMBuffer(unsigned char* dst, unsigned long nBytes, unsigned long byteAddr, bool setLength);
    void QS_MassStorageSetBRAMAddr(unsigned long addr);
    void QS_MassStorageSetAddrWrapMode(int on);
    unsigned char QS_MassStorageGetCurrentBRAMBuffer();
    void QS_SetBRAM_Mux(int mux);
    void QS_DataInputSel(int sel);
    void QS_Reset();
    void SD_MassStorageSetNumPages(int n);
    void SD_MassStorageLoad(int n);
    void SD_MassStorageLoad(bool secondBuffer);
    void SD_MassStorageWaitDone();

    // ---- self-tests (NANDAPI_SelfTest.cpp), run by Initialize on a speed-up FPGA ----
    void FPGARegisterTest();
    void FPGATest_BRAM();

    // ---- board addresses that are not handed out by the host ----
    static constexpr std::uintptr_t MS_CTRL_ADDR = 0xFA800218u;
    static constexpr std::uintptr_t MS_LEN1_ADDR = 0xFA800228u;
    static constexpr std::uintptr_t MS_LEN2_ADDR = 0xFA800240u;
    static constexpr std::uintptr_t QS_WINDOW_ADDR = 0xFA824000u;
    static constexpr std::uintptr_t TICK_COUNTER_ADDR = 0xFA20099Cu;

    // ---- the register map (the engine reads several of these directly) ----
    hw::Reg16 m_pSinglePort;
    hw::Reg16 m_pGangPort;
    hw::Reg16 m_pComparePort;          // expected-data latch
    hw::Reg32 m_pCtrlReg;              // register 4: chip enables, CLE, ALE, data drive
    hw::Reg16 m_pDutAddrReg[4];        // registers 0-3: lane words
    hw::Reg16 m_pDutDataReg[4];        // registers 13-16: lane read-back
    hw::Reg16 m_pDataSelReg;           // register 7: lane-word select
    hw::Reg16 m_pModeReg;              // register 26: engine mode
    hw::Reg16 m_pPinModeReg;           // register 21
    hw::Reg32 m_pNandSetupReg;         // register 8
    hw::Reg16 m_pNandSetup2Reg;        // register 9
    hw::Reg16 m_pExtPinCfgReg;         // register 5
    hw::Reg32 m_pExtPinLevelReg;       // B+0xA8
    hw::Reg32 m_FPGA_BRAM_p;           // page buffer 0
    hw::Reg32 m_pSMAddrRAM;            // SM address RAM, two slots of eight words
    hw::Reg32 m_FPGA_BRAM3_p;          // page buffer 1
    hw::Reg32 m_pSMCtrlReg;            // B+0x80
    hw::Reg32 m_SM_COUNT_REG;          // B+0x84
    hw::Reg32 m_SM_START_ADDR_REG;     // B+0x88
    hw::Reg32 m_pSwitchMask1Reg;       // B+0x90
    hw::Reg32 m_pSwitchMask2Reg;       // B+0x94
    hw::Reg32 m_pSwitchMask3Reg;       // B+0x98
    hw::Reg32 m_pPinSwitchReg;         // B+0xA0
    hw::Reg32 m_SM_COMP_Q_REG;         // B+0x8C
    hw::Reg32 m_pBitErrReg;            // B+0xA4
    hw::Reg32 m_SM_BUSYWAIT_REG;       // B+0xAC
    hw::Reg32 m_pMSCtrlReg;            // mass-storage control and status
    hw::Reg32 m_pMSLen1Reg;
    hw::Reg32 m_pMSLen2Reg;
    hw::Reg32 m_pMSAddrReg;            // B+0x250
    hw::Reg32 m_pQSOffsetReg;          // B+0xB0

    std::uint32_t m_dwPageRAMSize = 0;
    std::uint32_t m_dwDataMask = 0;
    std::uint32_t m_dwPinMode = 0;
    std::uint32_t m_dwPinFlags = 0;
    std::uint32_t m_dwALEMask = 0;
    std::uint32_t m_dwCLEMask = 0;
    std::uint32_t m_dwBRAMHalfOffset = 0;

    FlashProgAPI* m_pAPI = nullptr;

    PIN_NAME_E m_pinCE{};
    PIN_NAME_E m_pinWE{};
    PIN_NAME_E m_pinOE{};
    PIN_NAME_E m_pinALE{};
    PIN_NAME_E m_pinCLE{};

    std::uint16_t m_wFPGAVersion = 12;
    std::uint8_t m_ucFPGARevision = 0;
    std::uint8_t m_ucQSRevision = 0;
    std::uint8_t m_ucDataWidth = 8;
    bool m_bNandMode = false;
    bool m_bSpeedUp = false;

private:
    // ---- bits of the state machine's registers (NANDAPI_SM.cpp, NANDAPI_QS.cpp) ----
    // Control and status register (B+0x80).
    static constexpr std::uint32_t SM_BUSY = 0x1;
    static constexpr std::uint32_t SM_LANE_TIMEOUT = 0xF0;
    static constexpr std::uint32_t SM_START_WRITE = 0x100;
    static constexpr std::uint32_t SM_START_COMPARE1 = 0x200;
    static constexpr std::uint32_t SM_START_COMPARE2 = 0x400;
    static constexpr std::uint32_t SM_RESET = 0x10000;
    static constexpr std::uint32_t SM_INPUT_SEL = 0x20000;
    // Start-address register (B+0x88).
    static constexpr std::uint32_t SM_USE_BUFFER1 = 0x20000000;

    // ---- state-machine and Quickstride helpers ----
    bool HasBusyWaitReg() const;
    hw::Reg32 SM_Buffer1() const;
    void SM_CheckFits(unsigned long nBytes);
    void SM_StartTransfer(unsigned long nBytes, bool second, std::uint32_t startBit);
    unsigned SM_WaitDone(unsigned long polls, const char* who);
    void SM_PulseReset();
    // Raises 553 with the given text (mass-storage failures).
    void QS_Throw(int line, const char* text);

    // The register map is set up and the FPGA kind known: only then may
    // the destructor put the hardware back to its defaults.
    bool m_bInitialized = false;

    // Register-test patterns: they keep moving for the life of the module.
    static std::uint16_t s_wRegTestPattern[11];
};
