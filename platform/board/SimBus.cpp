/*
 * Carries the module's hw:: accesses to the simulated devices. Each call looks up the current bus,
 * which finds the region holding the whole access, charges the cycle time and passes the device an
 * offset from its base. Constructing a bus makes it current, and destroying the current one brings
 * back its predecessor. An access with no bus or no matching region throws BusFault.
 */
#include "SimBus.h"

#include <cstdio>

#include "HwReg.h"

namespace sim {

namespace {
SimBus* g_current = nullptr;
}  // namespace

std::string HexText(std::uintptr_t v)
{
    char b[32];
    std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
    return b;
}

SimBus::SimBus() : m_prev(g_current) { g_current = this; }

SimBus::~SimBus()
{
    if (g_current == this) g_current = m_prev;
}

SimBus* SimBus::Current() { return g_current; }

void SimBus::Map(std::uintptr_t base, std::size_t size, BusDevice* dev, std::string name)
{
    // Unsigned differences test both directions, since a negative one wraps to a huge value. With
    // a region at 0x1000, a new one at 0x0F80 of size 0x100 overlaps because 0x80 < 0x100; of size
    // 0x40 it does not.
    for (auto& [b, r] : m_regions)
        if (base - r.base < r.size || r.base - base < size)
            throw BusFault("board: mapping " + name + " overlaps " + r.name);
    m_regions[base] = Region{base, size, dev, std::move(name)};
    m_last = nullptr;
}

void SimBus::Unmap(BusDevice* dev)
{
    for (auto it = m_regions.begin(); it != m_regions.end();)
        it = it->second.dev == dev ? m_regions.erase(it) : std::next(it);
    m_last = nullptr;
}

const SimBus::Region& SimBus::Find(std::uintptr_t addr, unsigned width) const
{
    const Region* r = m_last;
    // The width test must precede the subtraction, or size - width would wrap for a region smaller
    // than the access. In a 2-byte region a 2-byte access fits only at offset 0.
    if (r && addr >= r->base && width <= r->size && addr - r->base <= r->size - width) return *r;
    const Region& found = Lookup(addr, width);
    m_last = &found;
    return found;
}

const SimBus::Region& SimBus::Lookup(std::uintptr_t addr, unsigned width) const
{
    // upper_bound gives the first region that starts above addr. Regions never overlap, so the one
    // before it is the only candidate.
    auto it = m_regions.upper_bound(addr);
    if (it != m_regions.begin()) {
        --it;
        const Region& r = it->second;
        // Offsets, not end addresses: a device at the top of memory must not wrap.
        if (addr >= r.base && width <= r.size && addr - r.base <= r.size - width) return r;
    }
    throw BusFault("board: no device at " + HexText(addr));
}

std::uint32_t SimBus::Read(std::uintptr_t addr, unsigned width)
{
    // Find comes first, so an unmapped address costs no time and is not counted. A fault thrown by
    // the device itself comes after the charge.
    const Region& r = Find(addr, width);
    m_nowNs += accessNs;
    ++accessCount;
    return r.dev->BusRead(addr - r.base, width);
}

void SimBus::Write(std::uintptr_t addr, std::uint32_t value, unsigned width)
{
    const Region& r = Find(addr, width);
    m_nowNs += accessNs;
    ++accessCount;
    r.dev->BusWrite(addr - r.base, value, width);
}

std::uint32_t RamDevice::BusRead(std::uintptr_t offset, unsigned width)
{
    std::uint32_t v = 0;
    // The lowest address supplies the top byte: bytes 0x12, 0x34 read as 0x1234. Running past the
    // end throws std::out_of_range from at().
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | m_bytes.at(offset + i);
    return v;
}

void RamDevice::BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width)
{
    for (unsigned i = 0; i < width; ++i)
        m_bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * (width - 1 - i)));
}

std::uint32_t MemoryController::BusRead(std::uintptr_t offset, unsigned width)
{
    if (width != 4 || offset < 0x100 || offset >= 0x140 || (offset & 3))
        throw BusFault("memory controller: unsupported read at " + HexText(offset));
    // Each pair takes eight bytes and bit 2 picks the option register: offset 0x11C gives n = 3
    // and orr[3].
    const unsigned n = static_cast<unsigned>((offset - 0x100) / 8);
    return (offset & 4) ? orr[n] : br[n];
}

void MemoryController::BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width)
{
    if (width != 4 || offset < 0x100 || offset >= 0x140 || (offset & 3))
        throw BusFault("memory controller: unsupported write at " + HexText(offset));
    const unsigned n = static_cast<unsigned>((offset - 0x100) / 8);
    ((offset & 4) ? orr[n] : br[n]) = value;
    // Logs accepted bus writes only; values assigned straight to br or orr, as the board's
    // constructor does, do not appear.
    writes.emplace_back(offset, value);
}

}  // namespace sim

// The module's board access goes to the current simulated bus.
namespace hw {

namespace {
sim::SimBus& Bus()
{
    sim::SimBus* b = sim::SimBus::Current();
    if (!b) throw sim::BusFault("board: no board present");
    return *b;
}
}  // namespace

std::uint8_t BusRead8(std::uintptr_t a) { return static_cast<std::uint8_t>(Bus().Read(a, 1)); }
std::uint16_t BusRead16(std::uintptr_t a) { return static_cast<std::uint16_t>(Bus().Read(a, 2)); }
std::uint32_t BusRead32(std::uintptr_t a) { return Bus().Read(a, 4); }
void BusWrite8(std::uintptr_t a, std::uint8_t v) { Bus().Write(a, v, 1); }
void BusWrite16(std::uintptr_t a, std::uint16_t v) { Bus().Write(a, v, 2); }
void BusWrite32(std::uintptr_t a, std::uint32_t v) { Bus().Write(a, v, 4); }
// Reads the field directly, so it neither advances the clock nor counts as an access.
std::uintptr_t ImmrGet() { return Bus().immr; }

}  // namespace hw
