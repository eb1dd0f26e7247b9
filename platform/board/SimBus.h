// The simulated board's bus: an address map of devices (FPGA registers and
// ports, block RAM, the processor's memory controller, ...) and the
// simulated clock that advances with every access.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace sim {

class BusDevice {
public:
    virtual ~BusDevice() = default;
    // offset: from the start of the device's mapping; width: 1, 2 or 4 bytes.
    virtual std::uint32_t BusRead(std::uintptr_t offset, unsigned width) = 0;
    virtual void BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width) = 0;
};

// A bus access the board cannot serve: the model fails loudly.
class BusFault : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// "0x" and the lower-case hex digits of v: how bus faults show addresses
// and values.
std::string HexText(std::uintptr_t v);

class SimBus {
public:
    SimBus();
    ~SimBus();
    SimBus(const SimBus&) = delete;
    SimBus& operator=(const SimBus&) = delete;

    // The bus the module's accesses go to (the newest living one).
    static SimBus* Current();

    void Map(std::uintptr_t base, std::size_t size, BusDevice* dev, std::string name);
    void Unmap(BusDevice* dev);

    std::uint32_t Read(std::uintptr_t addr, unsigned width);
    void Write(std::uintptr_t addr, std::uint32_t value, unsigned width);

    // Simulated time in nanoseconds.
    std::uint64_t NowNs() const { return m_nowNs; }
    void AdvanceNs(std::uint64_t ns) { m_nowNs += ns; }
    // Bus cycle time charged to every access.
    std::uint64_t accessNs = 60;

    std::uintptr_t immr = 0xFF000000u;
    std::uint64_t accessCount = 0;

private:
    struct Region {
        std::uintptr_t base;
        std::size_t size;
        BusDevice* dev;
        std::string name;
    };
    const Region& Find(std::uintptr_t addr, unsigned width) const;
    const Region& Lookup(std::uintptr_t addr, unsigned width) const;

    std::map<std::uintptr_t, Region> m_regions;
    // The region the last access went to: page loops hit the same device
    // again and again. Map nodes are stable; Map and Unmap drop the cache.
    mutable const Region* m_last = nullptr;
    std::uint64_t m_nowNs = 0;
    SimBus* m_prev = nullptr;
};

// Plain registers or RAM: reads return what was written (zero at start).
class RamDevice : public BusDevice {
public:
    explicit RamDevice(std::size_t size) : m_bytes(size, 0) {}
    std::uint32_t BusRead(std::uintptr_t offset, unsigned width) override;
    void BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width) override;
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }

private:
    // Big-endian like the target's bus.
    std::vector<std::uint8_t> m_bytes;
};

// The processor's internal memory map: the memory controller's base and
// option registers BR0/OR0 .. BR7/OR7 (32-bit, at 0x100 + 8n / 0x104 + 8n).
class MemoryController : public BusDevice {
public:
    static constexpr std::size_t kSize = 0x4000;
    std::uint32_t BusRead(std::uintptr_t offset, unsigned width) override;
    void BusWrite(std::uintptr_t offset, std::uint32_t value, unsigned width) override;

    std::uint32_t br[8] = {};
    std::uint32_t orr[8] = {};
    // Writes seen (offset, value), for tests of the wait-state patch.
    std::vector<std::pair<std::uintptr_t, std::uint32_t>> writes;
};

}  // namespace sim
