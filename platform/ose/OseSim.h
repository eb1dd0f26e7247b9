// Test and runner controls of the OSE stand-in (not part of the module's view).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "ose.h"

namespace ose_sim {

struct ProcessInfo {
    std::string name;
    PROCESS_TYPE type;
    OSPRIORITY priority;
    std::size_t stackSize;
    bool running;
    std::string stopFile;   // where the process stopped itself, if it did
    int stopLine;
};

// Debug console: every trace line printed so far (lines split at '\n').
std::vector<std::string> ConsoleLines();
std::string ConsoleText();
void ConsoleClear();
// Echo trace lines to stderr as they are printed.
void ConsoleEcho(bool on);

// Waits for a signal for at most ms milliseconds; null on time-out.
SIGNAL* ReceiveTimeout(const SIGSELECT* sel, unsigned ms);
// Ends a process: its thread leaves its next (or current) receive and exits.
void Kill(PROCESS pid);
ProcessInfo Info(PROCESS pid);
PROCESS Find(const std::string& name);
// Signals waiting in a process's queue.
std::size_t QueueLength(PROCESS pid);

// Module heap.
constexpr std::size_t kModuleHeapSize = 0x1A6E8;
std::size_t HeapInUse();
std::size_t HeapBlocks();

// Interrupt masking depth (0: enabled).
int IrqDepth();
int IrqMaskCount();

// Delays: where simulated time goes (the board clock); default sleeps.
using DelaySink = void (*)(OSTIME ms);
void SetDelaySink(DelaySink sink);

// Buffers allocated and not yet freed.
std::size_t SignalsOutstanding();

}  // namespace ose_sim
