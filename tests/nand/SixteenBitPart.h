// A 16-bit small-page part for engine tests: `blocks` blocks of 32 pages of
// 256 + 8 words, spare reads with 0x50, one column and two row cycles; set
// in the engine's records and inserted on all four sockets.
#pragma once
#include <cstdint>

#include "SimBoard.h"
#include "stdnand.h"

namespace enginetest {

inline void UseSixteenBitSmallPage(DEVPARMS& parms, StdNandParamsPins& nand, sim::SimBoard& board,
                                   std::uint32_t blocks)
{
    parms.ucDataWidth = 16;
    parms.dwBBMarkPos = 0;
    parms.dwPageFlags = 0;   // small page
    nand.dwBlocks = nand.dwImgBlocks = blocks;
    nand.dwPagesPerBlk = 32;
    nand.dwMainWords = 256;
    nand.dwSpareWords = 8;
    nand.dwAleStyle = 0;     // column, two row bytes
    sim::NandGeometry g = sim::NandGeometry::SmallPage512();
    g.blocks = blocks;
    g.busWidth = 16;
    g.rowCycles = 2;
    for (int lane = 0; lane < 4; ++lane) board.InsertDevice(lane, g);
}

}  // namespace enginetest
