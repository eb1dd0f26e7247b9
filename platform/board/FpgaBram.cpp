/*
 * Finds the present block RAM behind an offset from B and moves engine bytes to or from it, singly
 * or in bulk. Two range lists, set by the running transfers, decide which accesses fault:
 * processor accesses are checked against both, engine reads against the pending one.
 */
#include "FpgaBram.h"

#include <algorithm>
#include <string>

namespace sim {

FpgaRam& FpgaBram::RamFor(std::uintptr_t offB) const
{
    if (FpgaRam* ram = RamHolding(offB, 1)) return *ram;
    throw BusFault("block RAM: engine access at B+" + HexText(offB) + ", where this FPGA has no RAM");
}

FpgaRam* FpgaBram::RamHolding(std::uintptr_t offB, std::size_t n) const
{
    for (int id = 0; id < static_cast<int>(FpgaRamId::Count); ++id) {
        FpgaRam& ram = m_fpga.Ram(static_cast<FpgaRamId>(id));
        // The offset is checked before the subtraction and the length is compared with what
        // remains, so no unsigned sum can wrap. An offset exactly at the end passes the first
        // tests but fails for n of 1 or more.
        if (ram.present && offB >= ram.Offset() && offB - ram.Offset() <= ram.Size() &&
            n <= ram.Size() - (offB - ram.Offset()))
            return &ram;
    }
    return nullptr;
}

bool FpgaBram::EngineBytes(std::uintptr_t offB, std::size_t n, std::uint8_t* dst) const
{
    // An empty stretch succeeds at any offset, even where no RAM lies.
    if (n == 0) return true;
    FpgaRam* ram = RamHolding(offB, n);
    if (!ram || Hits(m_pending, offB, offB + n)) return false;
    ram->ReadBytes(offB - ram->Offset(), n, dst);
    return true;
}

bool FpgaBram::EngineSetBytes(std::uintptr_t offB, const std::uint8_t* src, std::size_t n)
{
    if (n == 0) return true;
    FpgaRam* ram = RamHolding(offB, n);
    if (!ram) return false;
    ram->WriteBytes(offB - ram->Offset(), src, n);
    return true;
}

bool FpgaBram::Hits(const Ranges& r, std::uintptr_t lo, std::uintptr_t hi)
{
    // Both ranges are half-open, so stretches that merely touch, such as [0, 4) and [4, 8), do not
    // hit.
    for (auto& [a, b] : r)
        if (lo < b && a < hi) return true;
    return false;
}

std::uint8_t FpgaBram::EngineByte(std::uintptr_t offB) const
{
    if (Hits(m_pending, offB, offB + 1))
        throw BusFault("block RAM: engine read B+" + HexText(offB) + " while a mass-storage load still fills it");
    FpgaRam& ram = RamFor(offB);
    return static_cast<std::uint8_t>(ram.Read(offB - ram.Offset(), 1));
}

void FpgaBram::EngineSetByte(std::uintptr_t offB, std::uint8_t value)
{
    FpgaRam& ram = RamFor(offB);
    ram.Write(offB - ram.Offset(), value, 1);
}

void FpgaBram::CheckProcessorAccess(std::uintptr_t offB, unsigned width, bool write) const
{
    // The guard stops stores alone; the processor may still read bytes that a transfer is using.
    if (write && Hits(m_guard, offB, offB + width))
        throw BusFault("block RAM: processor wrote B+" + HexText(offB) + ", which the running state-machine transfer uses");
    if (Hits(m_pending, offB, offB + width))
        throw BusFault("block RAM: processor access to B+" + HexText(offB) + " while a mass-storage load fills it");
}

FpgaBram::Ranges FpgaBram::PageRamRanges(std::uint32_t a, std::uint32_t len)
{
    constexpr std::uint32_t size = static_cast<std::uint32_t>(fpga::kQsPageRamSize);
    Ranges r;
    if (len == 0) return r;
    len = std::min(len, size);
    // With a = 0x4700 and len = 0x200, 0x100 bytes remain before the end: the result is [0x1C700,
    // 0x1C800) and [0x18000, 0x18100).
    a %= size;
    const std::uint32_t first = std::min(len, size - a);
    r.emplace_back(fpga::kQsPageRam + a, fpga::kQsPageRam + a + first);
    if (first < len) r.emplace_back(fpga::kQsPageRam, fpga::kQsPageRam + (len - first));
    return r;
}

}  // namespace sim
