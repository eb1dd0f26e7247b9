// The part's constant records: parameters, pins, sectors and NAND geometry.
#pragma once
#include <cstdint>

struct DEVPARMS {
    std::uint32_t dwRecordKind;
    std::uint32_t dwAdapter;      // socket-adapter number
    std::uint16_t wReserved0;     // not read by the module
    std::uint16_t wMakerID;
    std::uint16_t wDeviceID;      // rewritten by the engine when it switches dies
    std::uint8_t ucDataWidth;     // bits per device word
    std::uint32_t dwTotalBytes;   // bytes including the spare area
    std::uint32_t dwNumSectors;   // erase units (blocks)
    std::uint16_t wNumPins;
    std::uint16_t wSupply1;
    std::uint16_t wSupply2;
    std::uint16_t wSupply3;
    std::uint32_t dwReserved1;
    std::uint32_t dwErasePolls;   // status polls allowed after an erase
    std::uint32_t dwProgPolls;    // status polls allowed after a program
    std::uint32_t dwReserved2;    // not read by the module
    std::uint32_t dwBBMarkPos;    // bit 15: bits 0-14 hold the spare word offset of the mark
    std::uint32_t dwPageFlags;
    std::uint32_t dwResetFlags;
    std::uint32_t dwAlgoFlags;
    std::uint32_t dwReserved3[5];
};

// dwPageFlags
constexpr std::uint32_t LARGE_PAGE = 0x00000001u;
constexpr std::uint32_t IRQ_OFF_BURST = 0x00000010u;
constexpr std::uint32_t PROG_NO_PIPELINE = 0x00001000u;
constexpr std::uint32_t READY_BIT_GIVEN = 0x00800000u;   // bits 20-22 name the ready bit
// dwResetFlags
constexpr std::uint32_t RESET_BEFORE_PROG = 0x00000001u;
constexpr std::uint32_t ID_RESET_DIE = 0x00000002u;
constexpr std::uint32_t RESET_BEFORE_READ = 0x00000004u;
constexpr std::uint32_t RESET_AFTER_ERASE = 0x00000008u;
constexpr std::uint32_t RESET_AFTER_VERIFY_BLK = 0x00000010u;
constexpr std::uint32_t SUSPEND_RESET = 0x00000020u;
constexpr std::uint32_t RESET_BEFORE_BB_READ = 0x00000040u;
constexpr std::uint32_t BUSY_POLL_DELAY_MASK = 0x00000F00u;   // n: 50 x (2^n - 1) us
// dwAlgoFlags
constexpr std::uint32_t BBM_ERASE = 0x00000001u;
constexpr std::uint32_t STATUS_REISSUE = 0x00000002u;
constexpr std::uint32_t FORCE_STD_MODE = 0x00000004u;
constexpr std::uint32_t MARK_PAGES_MASK = 0x00000070u;
constexpr std::uint32_t DIES_MINUS_ONE_MASK = 0x00000F00u;
constexpr std::uint32_t SUBTRACT_STARTBLK = 0x00001000u;
constexpr std::uint32_t IRQ_OFF_VERIFY = 0x40000000u;
constexpr std::uint32_t SUPPLY_ORDER_REVERSED = 0x80000000u;

struct DEVPIN {
    std::uint32_t dwPinID;
    std::uint32_t dwPinKind;
};

struct DEVPINS {
    DEVPIN pins[48];   // entry i is package pin i + 1
};

constexpr std::uint32_t PIN_ID_NC = 0x1F;   // not connected
constexpr std::uint32_t PIN_KIND_NC = 0;

struct DEVSECTORS {
    std::uint32_t dwFirstSectorStart;
    std::uint32_t dwFirstSectorEnd;
    std::uint32_t dwLastSectorStart;
    std::uint32_t dwLastSectorEnd;
};

// NAND geometry and timing record handed to the engine.
struct StdNandParamsPins {
    std::uint32_t dwBlocks;
    std::uint32_t dwImgBlocks;
    std::uint32_t dwPagesPerBlk;
    std::uint32_t dwMaxBadBlocks;
    std::uint32_t dwMainWords;
    std::uint32_t dwSpareWords;
    std::uint32_t dwAleStyle;      // 0: 3 address cycles; 1,2,4: 4; 3,5,6,7: 5
    std::uint32_t dwReadTimeout;   // ready polls after reads
    std::uint32_t dwBusyTimeout;   // ready polls after other commands
    std::uint32_t dwPinWE;
    std::uint32_t dwPinOE;
    std::uint32_t dwPinALE;
    std::uint32_t dwPinCLE;
    std::uint32_t dwPinCE;
    std::uint32_t dwPinSE;
    const char* pszBBTypeSetting;  // null: "Bad block handling type"
    std::uint32_t dwHostBlockOffset;
    std::uint8_t ucReserved;
    std::uint8_t ucWaitStates;     // FPGA wait states for the state machine
    std::uint8_t ucPad[2];
};
