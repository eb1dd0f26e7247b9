// Board access: the one way module code touches controller-board registers,
// FPGA ports and block RAM. A Reg<T> is a pointer-like handle: every read is
// exactly one bus load, every assignment exactly one bus store. On the real
// board the bus functions are volatile accesses; on this machine they are
// served by the simulated board (platform/board).
#pragma once
#include <cstddef>
#include <cstdint>

namespace hw {

std::uint8_t BusRead8(std::uintptr_t addr);
std::uint16_t BusRead16(std::uintptr_t addr);
std::uint32_t BusRead32(std::uintptr_t addr);
void BusWrite8(std::uintptr_t addr, std::uint8_t value);
void BusWrite16(std::uintptr_t addr, std::uint16_t value);
void BusWrite32(std::uintptr_t addr, std::uint32_t value);

// Base of the processor's internal memory map (the IMMR special register).
std::uintptr_t ImmrGet();

template <typename T>
struct BusOps;
template <>
struct BusOps<std::uint8_t> {
    static std::uint8_t Read(std::uintptr_t a) { return BusRead8(a); }
    static void Write(std::uintptr_t a, std::uint8_t v) { BusWrite8(a, v); }
};
template <>
struct BusOps<std::uint16_t> {
    static std::uint16_t Read(std::uintptr_t a) { return BusRead16(a); }
    static void Write(std::uintptr_t a, std::uint16_t v) { BusWrite16(a, v); }
};
template <>
struct BusOps<std::uint32_t> {
    static std::uint32_t Read(std::uintptr_t a) { return BusRead32(a); }
    static void Write(std::uintptr_t a, std::uint32_t v) { BusWrite32(a, v); }
};

template <typename T>
class Reg {
public:
    constexpr Reg() = default;
    constexpr explicit Reg(std::uintptr_t addr) : m_addr(addr) {}

    // One load.
    operator T() const { return BusOps<T>::Read(m_addr); }
    T Read() const { return BusOps<T>::Read(m_addr); }
    // One store.
    const Reg& operator=(T value) const
    {
        BusOps<T>::Write(m_addr, value);
        return *this;
    }
    void Write(T value) const { BusOps<T>::Write(m_addr, value); }
    // Read-modify-write spelled out: one load, then one store.
    void SetBits(T bits) const { Write(static_cast<T>(Read() | bits)); }
    void ClearBits(T bits) const { Write(static_cast<T>(Read() & ~bits)); }

    // Element i of a register array or block RAM starting here.
    Reg operator[](std::size_t i) const { return Reg(m_addr + i * sizeof(T)); }
    Reg operator+(std::size_t i) const { return Reg(m_addr + i * sizeof(T)); }

    std::uintptr_t Addr() const { return m_addr; }
    explicit operator bool() const { return m_addr != 0; }

private:
    std::uintptr_t m_addr = 0;
};

using Reg8 = Reg<std::uint8_t>;
using Reg16 = Reg<std::uint16_t>;
using Reg32 = Reg<std::uint32_t>;

}  // namespace hw
