// The pin engine's block RAM as the state machine and the mass-storage
// engine see it, over the FPGA model's RAMs (offsets from B):
//
//   accelerated               Quickstride
//   0x10000 page buffer 0     0x12000 SM address RAM (16 words)
//   0x12000 SM address RAM    0x18000 page RAM, 0x4800 bytes (buffer 1 at 0x1A400)
//   0x14000 page buffer 1 (revision 4 and later)
//
// While a transfer runs, the bytes it uses are guarded: a processor store
// into them faults, so a page loop that refills the half in use is caught.
// Page-RAM bytes that a mass-storage load is still filling fault for every
// reader and writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "FpgaModel.h"

namespace sim {

class FpgaBram {
public:
    explicit FpgaBram(FpgaModel& fpga) : m_fpga(fpga) {}

    bool Quickstride() const { return m_fpga.Kind() == FpgaKind::Quickstride; }
    unsigned Revision() const { return m_fpga.Revision(); }

    // Engine side; both fault where this FPGA has no RAM.
    std::uint8_t EngineByte(std::uintptr_t offB) const;
    void EngineSetByte(std::uintptr_t offB, std::uint8_t value);
    // Bulk forms for a stretch [offB, offB + n) that one present RAM holds
    // (and, for the read, that no load is filling). They answer false and
    // touch nothing otherwise: the caller then goes byte by byte, so a fault
    // comes from the very byte it came from before.
    bool EngineBytes(std::uintptr_t offB, std::size_t n, std::uint8_t* dst) const;
    bool EngineSetBytes(std::uintptr_t offB, const std::uint8_t* src, std::size_t n);

    // Ranges [first, second) from B.
    using Ranges = std::vector<std::pair<std::uintptr_t, std::uintptr_t>>;
    void Guard(Ranges r) { m_guard = std::move(r); }
    void Unguard() { m_guard.clear(); }
    void SetPendingLoad(Ranges r) { m_pending = std::move(r); }
    void ClearPendingLoad() { m_pending.clear(); }
    // Splits the ring stretch [a, a + len) of the page RAM into ranges from B.
    static Ranges PageRamRanges(std::uint32_t a, std::uint32_t len);

    // Faults a processor access that the running engines forbid.
    void CheckProcessorAccess(std::uintptr_t offB, unsigned width, bool write) const;

private:
    FpgaRam& RamFor(std::uintptr_t offB) const;
    FpgaRam* RamHolding(std::uintptr_t offB, std::size_t n) const;
    static bool Hits(const Ranges& r, std::uintptr_t lo, std::uintptr_t hi);

    FpgaModel& m_fpga;
    Ranges m_guard;
    Ranges m_pending;
};

}  // namespace sim
