// The NAND programming engine: the algorithm object the host drives for this
// part. One object lives for the module's life; per job the host calls
// Initialize, PowerUp, the job's operations and PowerDown.
//
// The engine is split by concern over several units:
//   stdnand.cpp         construction, Initialize, destructor, small queries
//   stdnand_Cmd.cpp     command layer: address cycles, ready wait, resets,
//                       dies, block translation, socket lanes, failure reports
//   stdnand_Power.cpp   power-up, power-down, identification check
//   stdnand_Detect.cpp  bad-block detection in the three mark styles
//   stdnand_Mark.cpp    bad-block marking and zero fill
//   stdnand_Erase.cpp, stdnand_Program.cpp, stdnand_Verify.cpp,
//   stdnand_OTP.cpp, stdnand_QS.cpp: erase/blank check, program, verify and
//                       read, one-time-programmable pages, Quickstride
//   stdnand_Walk.cpp    what those walks share: the block walk, page data
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "AlgorithmTypes.h"
#include "BadBlockMgr.h"
#include "DevParms.h"
#include "FlashAlg64.h"
#include "NANDAPI.h"

// Obsolete geometry record: the first nine fields of StdNandParamsPins.
struct StdNandParams {
    std::uint32_t dwBlocks;
    std::uint32_t dwImgBlocks;
    std::uint32_t dwPagesPerBlk;
    std::uint32_t dwMaxBadBlocks;
    std::uint32_t dwMainWords;
    std::uint32_t dwSpareWords;
    std::uint32_t dwAleStyle;
    std::uint32_t dwReadTimeout;
    std::uint32_t dwBusyTimeout;
};

// One die of a multi-die part; the device definition gives one record per die.
struct NandDieInfo {
    std::uint32_t dwDieDevID;   // device ID the die answers (low 16 bits used)
    std::uint32_t dwPinCE;      // chip-enable pin of the die
    std::uint32_t dwStartBlk;   // first physical block of the die
    std::uint32_t dwEndBlk;     // last physical block of the die
};

// One OTP page as the host sees it: one host sector.
struct NAND_OTP_Entry {
    std::uint32_t dwSector;     // host sector index
    std::uint32_t dwBlock;      // logical block
    std::uint32_t dwPage;       // page within the block
    std::uint32_t dwColumn;     // column of the first byte
};

// How the part's OTP pages are reached.
struct NAND_OTP_Info {
    std::uint32_t dwCount;            // number of entries
    std::uint8_t ucEntryLength;       // bytes of the entry command sequence
    std::uint8_t ucEntryCmds[14];     // entry commands, sent as command cycles
    std::uint8_t ucFlags;             // OTP_FLAG_*
    std::uint8_t ucReadConfirm;       // read-confirm command
    std::uint8_t ucProgConfirm;       // program-confirm command
    NAND_OTP_Entry* pEntries;         // dwCount entries
};
constexpr std::uint8_t OTP_FLAG_READ_CONFIRM = 0x01;   // read confirm after the address
constexpr std::uint8_t OTP_FLAG_PROG_CONFIRM = 0x02;   // program confirm after the data

namespace nandwalk {
struct PageData;   // one page of a job walk (stdnand_Walk.h)
}

// Module-wide Quickstride switch: once set, Quickstride stays off.
extern bool bDisable_QS;
// Special-mark codes of 16-bit small-page parts whose scheme offers none.
extern unsigned short default_BBmark_16bitsmallpage[33];

// Number of 512-byte units in bytes, rounded up.
int GetNum512bPages(int bytes);
// Flushes every data-cache line covering [addr, addr + len).
void _FLUSH_CACHE(unsigned long addr, unsigned long len);

class StdNand : public FlashAlg64 {
public:
    using NAND_API_PARMS = NANDHardwareAPI::NAND_API_PARMS;
    // Bad-block mark styles.
    enum { BBMARK_DEFAULT = 0, BBMARK_PAGECHECK = 1, BBMARK_TABLE = 2 };
    static constexpr int MAX_SOCKET_NUM = 4;
    static constexpr int MAX_EXTRA_IDS = 10;
    // Largest accepted "Error bits allowed in one page".
    static constexpr unsigned long MAX_ERR_BITS_PER_PAGE = 14;

    // NAND commands.
    enum : unsigned char {
        CMD_READ = 0x00,
        CMD_READ_CONFIRM = 0x30,
        CMD_READ_SPARE = 0x50,
        CMD_ERASE = 0x60,
        CMD_ERASE_CONFIRM = 0xD0,
        CMD_STATUS = 0x70,
        CMD_PROGRAM = 0x80,
        CMD_PROGRAM_CONFIRM = 0x10,
        CMD_READ_ID = 0x90,
        CMD_RESET = 0xFF,
    };

    // ---- factories (the object lives in a block of the module pool) ----
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                              StdNandParams* nand, bool use8BitBBMark);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                              StdNandParamsPins* nand, unsigned long die1, unsigned long die2,
                              unsigned long die3, unsigned long die4, unsigned long die5,
                              bool use8BitBBMark);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                              StdNandParamsPins* nand, NAND_OTP_Info* otp, unsigned long die1,
                              unsigned long die2, unsigned long die3, unsigned long die4,
                              unsigned long die5, bool use8BitBBMark);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                              StdNandParamsPins* nand, NAND_OTP_Info* otp, NandDieInfo* dies,
                              unsigned long die1, unsigned long die2, unsigned long die3,
                              unsigned long die4, unsigned long die5, bool use8BitBBMark);
    static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                              StdNandParamsPins* nand, NAND_OTP_Info* otp, NandDieInfo* dies,
                              DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                              unsigned long long die1, unsigned long long die2,
                              unsigned long long die3, unsigned long long die4,
                              unsigned long long die5, bool use8BitBBMark);

    // Placement into a pool block: the block comes back unchanged.
    static void* operator new(std::size_t, void* block) { return block; }
    // A constructor that raises inside a placement: the factory gives the
    // block back itself.
    static void operator delete(void*, void*) {}
    // A deleting destructor returns the pool block.
    static void operator delete(void* block);

    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* nand,
            bool use8BitBBMark);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* nand,
            NAND_OTP_Info* otp, NandDieInfo* dies, unsigned long die1, unsigned long die2,
            unsigned long die3, unsigned long die4, unsigned long die5, bool use8BitBBMark);
    StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* nand,
            NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
            AlgorithmTypes::ALGO_TYPE_E type, unsigned long long die1, unsigned long long die2,
            unsigned long long die3, unsigned long long die4, unsigned long long die5,
            bool use8BitBBMark);

    StdNand(const StdNand&) = delete;
    StdNand& operator=(const StdNand&) = delete;

    // ---- image-paging table, in slot order ----
    ~StdNand() override;
    int Program(ImagePageInfo& window) override;
    int Verify(ImagePageInfo& window) override;
    int VerifySecProt() override;
    int Read(ImagePageInfo& window) override;
    bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) override;
    int ReadSecProt() override;
    virtual void SetUpPrePowerUp();
    virtual void SetUpPostPowerUp();
    virtual int ProgStatusCheck();
    virtual int GetProgResult(unsigned long block, unsigned long* dieBlocks, unsigned long page);
    virtual int EraseBlock(unsigned long block, unsigned long* dieBlocks, unsigned long* physBlocks);
    virtual int ProgramBlock_Std(ImagePageInfo& window, unsigned long block, unsigned long* dieBlocks);
    virtual int ProgramBlock_SM(ImagePageInfo& window, unsigned long block, unsigned long* dieBlocks);
    virtual int VerifyBlock_Std(ImagePageInfo& window, unsigned long block, unsigned long* dieBlocks);
    virtual int VerifyBlock_SM(ImagePageInfo& window, unsigned long block, unsigned long* dieBlocks);
    virtual int PreProgVeriBlocks();
    virtual void PreProgVeriBlocksFlagRestore();
    virtual int BlankCheckOTP();
    virtual int ProgramOTP(ImagePageInfo& window);
    virtual int VerifyOTP(ImagePageInfo& window);
    virtual int ReadOTP(ImagePageInfo& window);
    virtual int BlockNumTranslate(unsigned long block, unsigned long* phys,
                                  unsigned long* dieBlocks, unsigned long* dieIndex);
    virtual int MisCompare(AlgorithmTypes::DEV_OP_E op, unsigned char laneMask,
                           unsigned long address, unsigned short value);
    virtual bool CheckDieExist(unsigned long die, unsigned long* dieIndex);
    virtual int SwitchToDie(unsigned long die, unsigned long* dieIndex);
    virtual int GetBBMarkPages(int block);
    virtual int GetRealBBMarkPage(int block, int index);

    // ---- flash-algorithm table ----
    int Initialize() override;
    std::uint32_t AlgoTypeGet() override;
    int PowerUp() override;
    int PowerDown() override;
    int IDCheck() override;
    int BlankCheck() override;
    int Erase() override;
    int Protect() override;
    using FlashAlg64::Program;
    using FlashAlg64::Read;
    using FlashAlg64::Verify;
    using FlashAlg::EraseBlock;

    // ---- construction tail ----
    void CtorInit();

    // ---- small queries ----
    void SetChipECC(unsigned char state);
    unsigned char QueryExpOnChipECCState(int block);

    // ---- command layer and socket lanes ----
    int BlkAddSet(unsigned char cmd, bool waitAfter, unsigned long block, unsigned long* dieBlocks,
                  unsigned long page, unsigned long busyLimit, bool rowOnly);
    int BlkAddSet(unsigned char cmd, bool waitAfter, unsigned long block, unsigned long page,
                  unsigned long busyLimit, bool rowOnly);
    // 0 ready (or failing lanes reported and sockets left); 1 no socket
    // left; BUSYWAIT_TIMEOUT when lanes stayed busy and report is off.
    int BusyWait(int count, AlgorithmTypes::DEV_OP_E op, int address, bool report);
    static constexpr int BUSYWAIT_TIMEOUT = 2;
    int ResetDie();
    int ResetDevice();
    bool SetDutsState(unsigned long laneMask);
    void DisableAllDutsExcept(int lane, bool* changed);
    void EnableDutsExcept(int lane, bool* changed);
    static int GetSocketEnumFromWord(unsigned short socket);
    // Appends the sockets of a lane mask to a log line as users number
    // them: "1, " for lane 3 ... "4, " for lane 0.
    static void AppendSockets(char* line, std::size_t size, unsigned mask);
    // Address cycles an address style sends with the column.
    static int AddrCyclesOfStyle(std::uint32_t style);
    static unsigned long DeviceAddrCompute(unsigned long block, unsigned long page)
    {
        return (block << 12) | page;
    }

    // ---- power and identification ----
    int IDCheckLoop(int count);
    void InitAPIParams(NAND_API_PARMS* parms);
    // The driver's set-up for this part: on a speed-up FPGA its defaults and
    // the state machine's parameters, then the pins.
    void DriverSetUp();
    // The read-ID command and its address cycle; parts that ask for it get
    // one more before, whose answer is not read.
    void ReadIDStart();
    // The lanes whose answer differs from the maker ID or, where every lane
    // matched it, from the device ID.
    unsigned short ReadIDCompare();

    // ---- bad-block detection ----
    int BadBlockMemUpdate(unsigned char* table);
    unsigned short SpecialBBmarkCompare(unsigned short* codes);
    bool IsBlockBad(unsigned long lane, unsigned long block);
    void AddNewBadBlocksToTable(unsigned char* table);

    // ---- bad-block marking and zero fill ----
    void WriteNewBadBlocks();
    void FillBadBlock();
    void MarkBadBlock();
    int PageProgramDut(int lane, unsigned long block, unsigned long* dieBlocks, int page,
                       unsigned char* data, unsigned long words);

    // ---- erase and blank check ----
    int EraseFullDevice();
    int EraseUsingBBM();
    int BlankCheck_Std();
    int BlankCheck_SM();
    unsigned char CheckDutlife(BadBlockMgr::DATA_MODE_E mode, const unsigned char** data);
    void GenerateDevAddr(unsigned long* dieBlocks, unsigned long page, unsigned long* addrWords);

    // ---- program ----
    int Program_Std(ImagePageInfo& window);
    int Program_SM(ImagePageInfo& window);
    void CheckImageBadBlkmark(unsigned long words, unsigned char** data,
                              BadBlockMgr::DATA_MODE_E mode, unsigned long block,
                              unsigned long page, unsigned short* marks);
    int CheckBlockFreePages(ImagePageInfo& window, unsigned long block);
    bool SkipPageAsFree(unsigned long block, unsigned long page);
    int CheckPageFree(unsigned char* data, unsigned long block, unsigned long page,
                      unsigned short words);
    void PageProgramGang(unsigned char* data, unsigned long words);
    void PageProgramSet(unsigned char** data, unsigned long words);

    // ---- verify and read ----
    int Verify_Std(ImagePageInfo& window);
    int Verify_SM(ImagePageInfo& window);
    int PageVerifyGang(unsigned long block, unsigned long page, unsigned char* data,
                       unsigned long words);
    int PageVerifySet(unsigned long block, unsigned long page, unsigned char** data,
                      unsigned long words);
    unsigned short ProcessVerifyBitFail(unsigned long block, unsigned long page,
                                        unsigned short mask, int* counts);
    void GetDutsValue(unsigned short* values);

    // ---- Quickstride streaming ----
    int PV_QS(ImagePageInfo& window, AlgorithmTypes::DEV_OP_E op);
    int QS_Seek(std::uint64_t position, int& loaded, int& consumed, int& third,
                unsigned long& bramOffset);
    int CreatePseudoImagePageInfo(ImagePageInfo& window, int block, int page);
    void DestroyPseudoImagePageInfo(ImagePageInfo& window);

    // ---- engine helpers shared by the units ----
    FlashProgAPI* Host() const { return m_pFlashProgAPI; }
    // Drives the current chip-enable pin.
    void CEHigh();
    void CELow();
    // One command cycle; one address cycle with the same byte on every lane.
    void CmdCycle(unsigned char cmd);
    void AddrCycle(unsigned char addr);
    // One address cycle per entry of bytes[lane][*]; interrupts masked per
    // cycle when the device record asks for it.
    void AddrCyclesSend(const unsigned char (*bytes)[8], int first, int count);
    // Identification read of the bad-block scan; answers the mismatch mask.
    unsigned char ScanIDRead(unsigned long block, bool* noneLeft);
    // The gang data port: a write is one cycle on every lane, a read one
    // strobe answering the per-lane mismatch mask.
    hw::Reg16 GangPort() const { return hw::Reg16(m_dwPorts[PORT_GANG0]); }
    // Compare and compare-mask ports. A set mask bit is not compared; on an
    // 8-bit bus the upper data lines never are, whatever the mask.
    void ComparePortSet(unsigned short value);
    unsigned short ComparePortGet();
    void CompareMaskSet(unsigned short mask);
    unsigned short CompareMaskGet();
    // The data compare mask between operations: 0xFF00 on an 8-bit bus.
    unsigned short DataCompareMask() const { return m_DataWidth == 8 ? 0xFF00 : 0x0000; }
    // Dies of the part; whether its pages are large.
    unsigned long DieCount() const;
    bool LargePage() const;
    // Settings by name; present answers whether the host knows it.
    bool SettingGet(const char* name, unsigned long* value);
    void LogPost(const char* fmt, ...);
    [[noreturn]] void Raise(int code, int line, const char* text);
    // Releases host memory and clears the pointer.
    template <typename T>
    void HostFree(T*& p)
    {
        if (p) {
            Host()->MemFree(static_cast<void*>(p));
            p = nullptr;
        }
    }
    static void Spin(int n);

    // ---- members ----
    BadBlockMgr* m_bb_mgr_p;
    NANDHardwareAPI* m_nand_api_p;
    std::uint32_t m_AleStyle;
    std::uint32_t m_DevBlocks;
    std::uint32_t m_ImgBlocks;
    std::uint32_t m_BlkBadMax;
    std::uint64_t m_DieStartAddr;
    std::uint64_t m_DieImgStartAddr;
    std::uint64_t m_DevMaxImgSize;
    std::uint64_t m_DieEndAddr;
    std::uint64_t m_DieImgEndAddr;
    std::uint64_t m_HostBlockOffset;
    std::uint64_t m_QSStreamPos;
    NAND_OTP_Info* m_otp_info_p;
    std::uint32_t m_PagesPerBlk;
    std::uint32_t m_MainWords;
    std::uint32_t m_SpareWords;
    std::uint32_t m_PageWords;
    std::uint32_t m_PageBytes;
    std::uint32_t m_read_timeout;
    std::uint32_t m_busy_timeout;
    std::uint32_t m_WaitStates;
    std::uint32_t m_ErrBitsPerPage;
    std::uint32_t m_ErrBitsPerPageSetting;
    std::uint32_t m_ErrBitsLeftInBlk[MAX_SOCKET_NUM];
    PIN_NAME_E m_pinCE;
    PIN_NAME_E m_pinWE;
    PIN_NAME_E m_pinOE;
    PIN_NAME_E m_pinALE;
    PIN_NAME_E m_pinCLE;
    PIN_NAME_E m_pinSE;
    const char* m_BBTypeSettingName;
    std::uint16_t m_DefBBMarkCompMask;
    std::uint16_t m_ReadyBitMask;
    std::uint8_t m_DataWidth;
    std::uint32_t m_BadBlkmarkOffset;
    std::uint16_t m_BBMarkCompMask;
    std::uint8_t m_VerifyStep;
    bool m_bUse8BitBadBlockMarking;
    bool m_bNandModeAdapter;
    bool m_bCheckBBMarkInData;
    bool m_bInitialized;
    bool m_bVerifyAfterProg;
    bool m_bResetBeforeProgram;
    bool m_bResetBeforeRead;
    bool m_bForceOTPBlankCheck;
    bool m_bReadDone;
    bool m_bImageBBMarksChecked;
    std::uint8_t* m_PrimaryBadBlockInfo_p;
    std::uint8_t* m_SecondaryBadBlockInfo_p;
    std::uintptr_t m_pDutDataReg[MAX_SOCKET_NUM];
    int m_MarkBadMode;
    int* m_pNumBlocksToMark;
    unsigned long** m_pBlocksToMark;
    std::uint8_t* m_pMarkPageBuf;
    int m_NumMarkPages;
    std::uint8_t* m_InitialBadBlockInfo_p;
    std::uint32_t m_SuspendedDutMask;
    NandDieInfo* m_die_info_p;
    std::uint8_t m_FirstCallFlags;
    std::uint32_t m_BBHandlingType;
    bool m_bFill00InitialBB;
    std::uint8_t* m_pPageFreeStatus;
    std::uint16_t* m_pBlockLastFreeSpaceBgnPage;
    bool m_bSkipFreePages;
    bool m_bSkipLastFreeSpace;
    std::uint32_t m_uSdelayBusyPoll;
    std::uint32_t m_BBMarkStyle;
    std::uint32_t m_BBDetection;
    std::uint8_t* m_pPreProgFlags;
    std::uint8_t m_ChipECCState;
    bool m_bHardwareECC;
    bool m_bNoSafetyIDCheck;
    std::uint32_t m_NumExtraIDs;
    std::uint16_t m_ExtraID[MAX_EXTRA_IDS];

    // Engine bookkeeping beyond the table above.
    std::uint32_t m_CurrentCE;          // chip-enable pin of the selected die
    bool m_bOwnDieInfo;                 // m_die_info_p was made by Initialize
    int m_BBMarkPagesCount;             // GetBBMarkPages' count, -1 until computed
    std::uint32_t m_SchemeID;           // unique ID the scheme was built for
    NandDieInfo m_DefaultDie;           // the one-die table made by Initialize
    std::uint32_t m_DefBadBlkmarkOffset;   // mark offset from the device record
    bool m_bMarkPosSetting;             // "BB: mark position" was taken this job

    // ---- program, verify and OTP bookkeeping (stdnand_Program.cpp and others) ----
    // The program started last whose status has not been read yet: its
    // failure is charged to this block and page, and only while one is
    // in flight is there anything to collect.
    bool m_bProgInFlight = false;
    bool m_bProgInFlightSM = false;     // started by the state machine
    unsigned long m_ProgInFlightBlock = 0;
    unsigned long m_ProgInFlightPage = 0;
    // Image blocks the pre-programming switched out of the host's program
    // selection; they go back in at the next power-up. Kept here because
    // Initialize makes m_pPreProgFlags anew before that power-up.
    std::vector<unsigned long> m_PreProgSwitchedOut;
    // Highest block whose free pages were scanned; reset with the tables at
    // the first Program after each power-up.
    unsigned long m_FreePageScanPos = 0;
    // Read set-up of one page up to data output; nonzero when the address
    // or the ready wait failed.
    int PageReadSetup(unsigned long block, unsigned long* dieBlocks, unsigned long page);
    // Per-page budget for a block and, when asked, the four lanes' block budgets.
    void VerifyBudgetsLoad(unsigned long block, bool blockBudgets);
    // Words of a page that verify compares: the spare area is left out for
    // blocks the device's own ECC writes.
    unsigned long VerifyWordsGet(unsigned long block, unsigned long words);
    // Reads the status of the program in flight (state-machine result or
    // the gang compare of the status byte) and reports failing lanes at its
    // address: 0, or 6 when no socket is left.
    int ProgStatusCollect(bool pollDelay);
    // Common steps of one program page: free-page skip, words and data, the
    // lanes that get data (CheckDutlife) and the image bad-block-mark check.
    // False: nothing to program on this page.
    bool ProgPageGet(ImagePageInfo& window, unsigned long block, unsigned long page, nandwalk::PageData& pd);
    // Suspends the lanes outside a partial lane mask for one page; the
    // previous page's status is read first, while every lane still takes
    // part. False: no lane left for the page (or the status read ended the job
    // with result in *result).
    bool ProgPageLanesSet(unsigned char lanes, int* result);
    // Start (device words) and size (words) of a host sector; false when
    // the device gives no way to know it.
    bool SectorSpanGet(unsigned long sector, std::uint64_t& start, std::uint64_t& words);

private:
    // Passes of the bad-block scan.
    int FactoryMarkScan(unsigned char* table, int& markedSinceSkip, int flag8);
    void FillMarkPagesWithZeros(unsigned long block, unsigned long* dieBlocks, unsigned marked);
    void TablePass();
    void PageCheckPass(int& markedSinceSkip);
    // Parts of Initialize, in their order.
    void InitSettingsGeometry();
    void InitScheme();
    void InitSettingsJob();
    void InitTablesAndDies();
    void InitQuickstrideAndIDs();
};
