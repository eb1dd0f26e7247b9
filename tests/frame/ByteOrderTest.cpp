// Byte order of what the module lays out or puts on the board's bus. The
// expectations are literal bytes, so the same test holds on a little-endian
// development machine and on the big-endian target; a field composed
// through the host's memory layout fails on one of the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "HwReg.h"
#include "ModuleBlocks.h"
#include "SimBus.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Slice(const unsigned char* p, std::size_t n) { return Bytes(p, p + n); }

// The big-endian bytes of v, by arithmetic alone.
Bytes BigEndianOf(std::uint64_t v, std::size_t n)
{
    Bytes out(n);
    for (std::size_t i = n; i-- > 0; v /= 256) out[i] = static_cast<unsigned char>(v % 256);
    return out;
}

TEST(ByteOrder, ConfigurationBlockHeaderFieldsAreBigEndian)
{
    struct Field {
        std::size_t offset;
        Bytes bytes;
    };
    const Field fields[] = {
        {0x00, {0x2B, 0xAD, 0x4A, 0xDA}},  // magic
        {0x04, {0x00, 0x00, 0x10, 0x00}},  // text capacity
        {0x08, {0x00, 0x00, 0x01, 0x0E}},  // text bytes in use
    };
    for (const Field& f : fields)
        EXPECT_EQ(Slice(lm_config_block.data() + f.offset, f.bytes.size()), f.bytes) << "offset " << f.offset;
}

TEST(ByteOrder, ConfigurationBlockTextIsInReadingOrder)
{
    const std::string name = "OSE load module";
    EXPECT_EQ(Slice(lm_config_block.data() + 0x24, name.size() + 1), Bytes(name.c_str(), name.c_str() + name.size() + 1));
    const std::string line = "OSE_LM_IDENTITY=";
    EXPECT_EQ(Slice(lm_config_block.data() + 0x44, line.size()), Bytes(line.begin(), line.end()));
}

TEST(ByteOrder, RelocatedLoadAddressIsBigEndian)
{
    LmConfigBlockRelocate();
    const auto addr = reinterpret_cast<std::uintptr_t>(lm_config_block.data());
    EXPECT_EQ(Slice(lm_config_block.data() + 0x14, 4), BigEndianOf(addr % 0x100000000u, 4));
    // On the 32-bit target the field holds the whole address.
    if constexpr (sizeof(std::uintptr_t) == 4) {
        const unsigned char* f = lm_config_block.data() + 0x14;
        EXPECT_EQ((std::uintptr_t{f[0]} << 24) | (std::uintptr_t{f[1]} << 16) | (std::uintptr_t{f[2]} << 8) | f[3], addr);
    }
}

// A plain RAM window on the simulated bus, where the board's FPGA sits.
class BusByteOrder : public ::testing::Test {
protected:
    static constexpr std::uintptr_t kBase = 0xFA400000u;
    void SetUp() override { bus.Map(kBase, 16, &ram, "ram"); }

    sim::SimBus bus;
    sim::RamDevice ram{16};
};

TEST_F(BusByteOrder, StoresPutTheMostSignificantByteAtTheLowestAddress)
{
    hw::Reg32{kBase} = 0x11223344u;
    hw::Reg16{kBase + 4} = 0xA55Au;
    hw::Reg8{kBase + 6} = 0x7E;
    const hw::Reg16 words(kBase + 8);
    words[0] = 0x0102u;
    words[1] = 0x0304u;
    const Bytes want = {0x11, 0x22, 0x33, 0x44, 0xA5, 0x5A, 0x7E, 0x00,
                        0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(ram.Bytes().begin(), ram.Bytes().end()), want);
}

TEST_F(BusByteOrder, LoadsOfEveryWidthReadTheSameBytes)
{
    const unsigned char image[16] = {0xDE, 0xAD, 0xBE, 0xEF, 0x80, 0x00, 0x00, 0x01,
                                     0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    std::copy(std::begin(image), std::end(image), ram.Bytes().begin());

    EXPECT_EQ(hw::Reg32(kBase).Read(), 0xDEADBEEFu);
    EXPECT_EQ(hw::Reg32(kBase)[1].Read(), 0x80000001u);
    EXPECT_EQ(hw::Reg16(kBase).Read(), 0xDEADu);
    EXPECT_EQ(hw::Reg16(kBase)[1].Read(), 0xBEEFu);
    EXPECT_EQ(hw::Reg16(kBase + 2).Read(), 0xBEEFu);
    EXPECT_EQ(hw::Reg8(kBase)[3].Read(), 0xEFu);
    // A 32-bit load at any word equals its bytes composed by value.
    for (std::size_t i = 0; i < 16; i += 4) {
        const std::uint32_t got = hw::Reg32(kBase + i);
        EXPECT_EQ(BigEndianOf(got, 4), Slice(image + i, 4)) << "word at +" << i;
    }
}

TEST_F(BusByteOrder, BitUpdatesKeepTheOtherBytes)
{
    hw::Reg32 r(kBase);
    r = 0x00FF0000u;
    r.SetBits(0x00000081u);
    r.ClearBits(0x00F00000u);
    EXPECT_EQ(Slice(ram.Bytes().data(), 4), (Bytes{0x00, 0x0F, 0x00, 0x81}));
}

}  // namespace
