// What the engine's job walks share: the path an operation runs on, the
// block walk (the host's abort poll and selection, the scheme's
// translation, every die of the block), one page's data from the scheme with
// the lanes that take it, the status compare of a program or erase and the
// device's status of a page the state machine programmed.
#pragma once
#include <functional>

#include "stdnand.h"

namespace nandwalk {

// ------------------------------------------------------------------ path

enum class JobPath { Cpu, Quickstride, StateMachine };

// The CPU when the part forces it or the FPGA has no state machine; else
// Quickstride for a window the FPGA can stream (never without a window);
// else the state machine.
JobPath PathOf(StdNand& e, const ImagePageInfo* window);

// End of the window's blocks, at most the scheme's limit.
unsigned long WindowEnd(const ImagePageInfo& window, unsigned long limit);

// ------------------------------------------------------------ block walk

// The host's questions at every block step, in the walk's order.
enum class Ask { SelectThenAbort, AbortThenSelect, AbortOnly };

struct BlockWalk {
    unsigned long first = 0;
    unsigned long end = 0;     // one past the last block
    Ask ask = Ask::SelectThenAbort;
    int map = 1;               // selection map: 0 erase, 1 program, verify and blank check
    bool hostOffset = false;   // the CPU-path walks ask for block + m_HostBlockOffset
    // After the host's questions, before the translation; false skips the block.
    std::function<bool(unsigned long block)> begin;
    // After the translation, before the dies.
    std::function<void(unsigned long block)> translated;
    // The block's work on one die; nonzero ends the walk with that result.
    std::function<int(unsigned long block, unsigned long* phys, unsigned long* dieBlocks)> die;
    // After the dies of a block that began, whatever they answered.
    std::function<void(unsigned long block)> finish;
};

// 0 when every block was walked, 1 when the host asked to stop, else the
// first nonzero answer of the die work.
int Run(StdNand& e, const BlockWalk& walk);

// ------------------------------------------------------------- page data

// One page of a program or verify walk as the scheme gives it.
struct PageData {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SHARED;
    unsigned char* data[StdNand::MAX_SOCKET_NUM] = {};
    unsigned long words = 0;
    unsigned char lanes = 0;   // CheckDutlife: 0xFF every lane, else the lanes that have data
    bool Shared() const { return mode == BadBlockMgr::DATA_MODE_SHARED; }
    bool Partial() const { return lanes != 0xFF; }
};

// The scheme's words and data for the page; false when no lane has data.
bool PageFetch(StdNand& e, ImagePageInfo& window, unsigned long block, unsigned long page, PageData& pd);

// Suspends the lanes outside a partial lane mask; false, with every lane
// back, when no lane is left to take part.
bool LanesKeep(StdNand& e, unsigned char lanes);

// Device word i of a page buffer on the 16-bit bus, as the controller's
// big-endian bus takes it from memory: the first byte is the high half.
inline unsigned short BusWord16(const unsigned char* data, unsigned long i)
{
    return static_cast<unsigned short>((data[2 * i] << 8) | data[2 * i + 1]);
}

// ---------------------------------------------------------------- status

// Expected status and mask of a program or erase: ready, not
// write-protected and passed; every other bit is ignored.
void StatusCompareSet(StdNand& e);

// How the state machine holds the bus: the page-RAM mux and data input of
// its switch masks.
struct SmBus {
    int mux;
    int inputSel;
};
// A page-buffer program walk; a Quickstride pass.
inline constexpr SmBus kSmProgramBus{2, 1};
inline constexpr SmBus kQsBus{2, 0};

// The device's own pass/fail of the page the state machine has just
// programmed at block and page (the state machine's result holds only
// time-outs): the processor takes the bus and reads the status as after a
// program of its own, failing lanes are reported at that page, and the bus
// goes back to the state machine as `bus`. 0, or 6 when no socket is left.
int SmPageStatus(StdNand& e, unsigned long block, unsigned long page, SmBus bus);

}  // namespace nandwalk
