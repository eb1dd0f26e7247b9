// Where the simulated controller board puts the FPGA pin engine and its
// neighbours. The numbered registers and the data ports sit at addresses the
// host hands out; everything else is at a fixed offset from B (register 4's
// address with the low 16 bits cleared) or at a fixed board address.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sim::fpga {

// FPGA window on the controller's chip select (B).
constexpr std::uintptr_t kWindowBase = 0xFA400000u;
constexpr std::size_t kWindowSize = 0x20000;

// Numbered register i at kRegBlock + 4 i (16- or 32-bit wide, see RegWidth).
constexpr std::uintptr_t kRegBlock = 0x0400;
constexpr int kNumRegs = 32;
constexpr std::uintptr_t RegOffset(int i) { return kRegBlock + 4u * static_cast<unsigned>(i); }
constexpr unsigned RegWidth(int i) { return (i == 4 || i == 8 || i == 12) ? 4u : 2u; }

// Data ports (16-bit).
constexpr std::uintptr_t kSinglePort = 0x0800;
constexpr std::uintptr_t kGangPort = 0x0802;
constexpr std::uintptr_t kComparePort = 0x0804;   // expected-data latch
constexpr std::uintptr_t kAuxPort = 0x0806;
constexpr std::uintptr_t kCompareMaskPort = 0x0808;  // set bits are not compared

// B-relative registers (32-bit).
constexpr std::uintptr_t kSmCtrl = 0x80;
constexpr std::uintptr_t kSmCount = 0x84;
constexpr std::uintptr_t kSmStartAddr = 0x88;
constexpr std::uintptr_t kSmCompQ = 0x8C;
constexpr std::uintptr_t kSwitchMask1 = 0x90;
constexpr std::uintptr_t kSwitchMask2 = 0x94;
constexpr std::uintptr_t kSwitchMask3 = 0x98;
constexpr std::uintptr_t kPinSwitch = 0xA0;
constexpr std::uintptr_t kBitError = 0xA4;
constexpr std::uintptr_t kExtPinLevel = 0xA8;
constexpr std::uintptr_t kSmBusyWait = 0xAC;
constexpr std::uintptr_t kQsBufOffset = 0xB0;
constexpr std::uintptr_t kMsPageRamAddr = 0x250;

// SM control bits the board itself acts on.
constexpr std::uint32_t kSmBusy = 0x1;
constexpr std::uint32_t kSmReset = 0x10000;

// Block RAM (offsets from B).
constexpr std::uintptr_t kPageBuf0 = 0x10000;       // 2048 words; buffer 1 at 0x11000 below revision 4
constexpr std::size_t kPageBuf0Size = 0x2000;
constexpr std::uintptr_t kSmAddrRam = 0x12000;      // two slots of eight words
constexpr std::size_t kSmAddrRamSize = 0x40;
constexpr std::uintptr_t kPageBuf1 = 0x14000;       // accelerated revision 4 and later
constexpr std::size_t kPageBuf1Size = 0x2000;
constexpr std::uintptr_t kQsPageRam = 0x18000;      // Quickstride FPGA
constexpr std::size_t kQsPageRamSize = 0x4800;

// Engine-mode register (26) bits.
constexpr std::uint16_t kModeNand = 0x100;
constexpr std::uint16_t kModeLegacy = 0x10;
constexpr std::uint16_t kModePerLaneCompare = 0x08;
// Register 8: while bit 0x40 is set the gang port drives the data lines
// statically instead of running bus cycles.
constexpr std::uint32_t kSetupStaticDrive = 0x40;

}  // namespace sim::fpga

namespace sim::board {

// Mass-storage engine registers and the page-RAM window (fixed addresses).
constexpr std::uintptr_t kMassStorageBase = 0xFA800000u;
constexpr std::size_t kMassStorageSize = 0x400;
constexpr std::uintptr_t kMsCtrl = 0x218;
constexpr std::uintptr_t kMsLen1 = 0x228;
constexpr std::uintptr_t kMsLen2 = 0x240;
constexpr std::uintptr_t kQsWindow = 0xFA824000u;

// Processor internal memory map (IMMR) and its timer 1 counter.
constexpr std::uintptr_t kImmr = 0xFA200000u;
constexpr std::uintptr_t kTimer1Counter = kImmr + 0x99C;

}  // namespace sim::board
