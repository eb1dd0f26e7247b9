#include "TOS_TC58NVG2S0FTA00_TSOP-48_K412.h"

#include "LmAlgMain.h"
#include "stdnand.h"

// 2048 blocks x 64 pages x (4096 + 224) bytes.
DEVPARMS TC58NVG2S0FTA00_DevParms = {
    1,            // dwRecordKind
    412,          // dwAdapter
    0x6400,       // not read by the module
    0x0098,       // wMakerID
    0x00DC,       // wDeviceID
    8,            // ucDataWidth
    0x21C00000u,  // dwTotalBytes
    2048,         // dwNumSectors
    48,           // wNumPins
    330,          // wSupply1
    800,          // wSupply2
    300,          // wSupply3
    0,
    30000,        // dwErasePolls
    750,          // dwProgPolls
    3,            // not read by the module
    0x8000,       // dwBBMarkPos: mark at spare word 0
    LARGE_PAGE,   // dwPageFlags
    0,            // dwResetFlags
    0,            // dwAlgoFlags
    {0, 0, 0, 0, 0},
};

namespace {
constexpr DEVPIN NC = {PIN_ID_NC, PIN_KIND_NC};
}

DEVPINS TC58NVG2S0FTA00_DevPins = {{
    NC, NC, NC, NC, NC, NC,          // pins 1-6
    {0x0F, 1},                       // 7 ready/busy
    {0xA7, 4},                       // 8 read enable
    {0x100A0, 1},                    // 9 chip enable
    NC, NC,                          // 10-11
    {1, 10},                         // 12 supply
    {3, 11},                         // 13 ground
    NC, NC,                          // 14-15
    {0xA4, 1},                       // 16 command latch
    {0xA5, 1},                       // 17 address latch
    {0xA6, 4},                       // 18 write enable
    {0x0C, 1},                       // 19 write protect
    NC, NC, NC, NC, NC, NC, NC, NC, NC,  // 20-28
    {0x20, 4}, {0x21, 4}, {0x22, 4}, {0x23, 4},  // 29-32 data 0-3
    NC, NC, NC,                      // 33-35
    {3, 11},                         // 36 ground
    {1, 10},                         // 37 supply
    NC, NC, NC,                      // 38-40
    {0x24, 4}, {0x25, 4}, {0x26, 4}, {0x27, 4},  // 41-44 data 4-7
    NC, NC, NC, NC,                  // 45-48
}};

DEVSECTORS TC58NVG2S0FTA00_DevSectors = {0, 0x437FF, 0x21BBC800u, 0x21BFFFFFu};

StdNandParamsPins TC58NVG2S0FTA00_NandParams = {
    2048,     // dwBlocks
    2048,     // dwImgBlocks
    64,       // dwPagesPerBlk
    40,       // dwMaxBadBlocks
    4096,     // dwMainWords
    224,      // dwSpareWords
    6,        // dwAleStyle: 5 address cycles
    30,       // dwReadTimeout
    500,      // dwBusyTimeout
    0xA6,     // dwPinWE
    0xA7,     // dwPinOE
    0xA5,     // dwPinALE
    0xA4,     // dwPinCLE
    8,        // dwPinCE
    0xA9,     // dwPinSE
    nullptr,  // pszBBTypeSetting: "Bad block handling type"
    0,        // dwHostBlockOffset
    0,
    0,        // ucWaitStates
    {0, 0},
};

// Builds the NAND engine for this part; the host holds its HXAlgorithm view.
HXAlgorithm* AlgoCreate()
{
    StdNand* alg = StdNand::CreateObj(&TC58NVG2S0FTA00_DevParms, &TC58NVG2S0FTA00_DevPins,
                                      &TC58NVG2S0FTA00_DevSectors, &TC58NVG2S0FTA00_NandParams,
                                      0, 0, 0, 0, 0, false);
    return alg ? alg->HostInterface() : nullptr;
}

namespace {
// The handshake builds this part's engine; installed before the module's
// process starts (static initialisation of this unit).
const bool g_factoryInstalled = (LmAlgFactorySet(&AlgoCreate), true);
}  // namespace
