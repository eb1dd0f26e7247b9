// The module's view of the real-time operating system: signals, processes,
// delays, the debug console, the module heap and interrupt masking.
// On this machine these are served by the OSE stand-in in platform/ose.
#pragma once
#include <cstddef>
#include <cstdint>

using SIGSELECT = std::uint32_t;
using PROCESS = std::uint32_t;
using OSPRIORITY = int;
using OSTIME = std::uint32_t;

// A signal buffer: the first word is the signal number, the rest is payload.
union SIGNAL {
    SIGSELECT sigNo;
    struct {
        SIGSELECT sigNo;
        std::uintptr_t value;   // a pointer-sized payload word
    } ptr;
};

enum PROCESS_TYPE { OS_PRI_PROC = 0, OS_BG_PROC = 1 };

// Signals.
SIGNAL* alloc(std::size_t size, SIGSELECT sigNo);
void send(SIGNAL** sig, PROCESS to);
// sel[0] = count of numbers that follow; count 0 admits any signal.
SIGNAL* receive(const SIGSELECT* sel);
PROCESS sender(SIGNAL** sig);
void free_buf(SIGNAL** sig);
std::size_t sigsize(SIGNAL** sig);

// Processes.
PROCESS create_process(PROCESS_TYPE type, const char* name, void (*entry)(),
                       std::size_t stackSize, OSPRIORITY priority);
void start(PROCESS pid);
PROCESS current_process();
// Stops the calling process; the kernel records the source name and line.
[[noreturn]] void stop_current(const char* file, int line);
void delay(OSTIME ms);

// Debug console (trace lines, never part of the job log).
void dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Module heap.
void* heap_alloc_shared_mem(std::size_t size);
void heap_free_shared_mem(void* p);

// External interrupts, counted: nested masks need as many unmasks.
void ose_irq_mask();
void ose_irq_unmask();
