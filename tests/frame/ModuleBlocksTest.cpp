// The configuration and signature blocks, byte by byte.
#include <gtest/gtest.h>

#include <string>

#include "ModuleBlocks.h"

namespace {

// Joins four bytes with the most significant first, whatever the byte order of the machine running
// the test. The widening to 32 bits comes before each shift because a plain byte promotes to int,
// where a set top bit shifted by 24 would not fit.
std::uint32_t BE32(const unsigned char* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The length is passed in instead of stopping at the first zero, so zero bytes inside the range
// take part in a comparison.
std::string Text(const unsigned char* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

TEST(ModuleBlocks, ConfigurationBlockLayout)
{
    const unsigned char* b = lm_config_block.data();
    const unsigned char head[] = {0x2B, 0xAD, 0x4A, 0xDA, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x01, 0x0E};
    for (std::size_t i = 0; i < sizeof head; ++i) EXPECT_EQ(b[i], head[i]) << i;
    for (std::size_t i = 0x0C; i < 0x14; ++i) EXPECT_EQ(b[i], 0) << i;
    // Bytes 0x14 to 0x17 are left out between these two loops: LmConfigBlockRelocate writes the
    // load address there, so their value depends on whether it has run.
    for (std::size_t i = 0x18; i < 0x24; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(Text(b + 0x24, 16), std::string("OSE load module") + '\0');
    for (std::size_t i = 0x24 + 15; i < 0x44; ++i) EXPECT_EQ(b[i], 0) << i;

    // "OSE_LM_IDENTITY=" is 16 characters, so the identity starts 16 bytes into the text. It is
    // read from the block and put back into the expected text twice, which makes both places
    // agree; the comparison with NANDALG_LM_IDENTITY below then pins the value itself.
    const std::string id = Text(b + 0x44 + 16, 8);
    const std::string want = "OSE_LM_IDENTITY=" + id + "\n"
                             "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
                             "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
                             "OSE_LM_POOL_SIZE=0x8000\n"
                             "OSE_LM_SUPERVISOR_MODE=YES\n"
                             "OSE_LM_MAIN_NAME=" + id + "\n"
                             "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
                             "OSE_LM_MAIN_PRIORITY=20\n";
    // 0x10E is also what header bytes 8 to 11 hold, so a change to the text has to change the
    // header too.
    ASSERT_EQ(want.size(), 0x10Eu);
    EXPECT_EQ(Text(b + 0x44, want.size()), want);
    EXPECT_EQ(id.find_first_not_of("0123456789ABCDEFabcdef"), std::string::npos);
    EXPECT_EQ(id, NANDALG_LM_IDENTITY) << "the identity is the build setting";
    for (std::size_t i = 0x44 + want.size(); i < LM_CONFIG_BLOCK_SIZE; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(LM_CONFIG_BLOCK_SIZE, 0x1044u);
}

TEST(ModuleBlocks, RelocationWritesTheLoadAddressBigEndian)
{
    LmConfigBlockRelocate();
    // The field is four bytes wide, so on a 64-bit machine the low half of the address is what is
    // compared.
    const auto addr = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(lm_config_block.data()));
    EXPECT_EQ(BE32(lm_config_block.data() + 0x14), addr);
    EXPECT_EQ(BE32(lm_config_block.data()), 0x2BAD4ADAu);
}

TEST(ModuleBlocks, SignatureBlockFollowsTheConfigurationBlock)
{
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lm_signature_block.data()),
              reinterpret_cast<std::uintptr_t>(lm_config_block.data()) + LM_CONFIG_BLOCK_SIZE);
}

TEST(ModuleBlocks, SignatureBlockLayout)
{
    const unsigned char* b = lm_signature_block.data();
    EXPECT_EQ(LM_SIGNATURE_BLOCK_SIZE, 0x41Cu);
    const std::string title = "Korvalde Corporation Algorithm";
    EXPECT_EQ(Text(b, title.size()), title);
    for (std::size_t i = title.size(); i < 40; ++i) EXPECT_EQ(b[i], 0) << i;

    // Keys in order, each value of its fixed width, then a terminating zero.
    struct Field {
        const char* key;
        std::size_t width;
    } fields[] = {{"OS=", 9}, {"Compiler=", 9}, {"Builddate=", 26}, {"Encryption=", 1}, {"Signature=", 58}};
    // The title field is 40 bytes, so the first key starts at 0x28. "OS=" and its 9-byte value put
    // the newline at 52 and the next key at 53; after the last field pos is 191, and the rest of
    // the block must be zero.
    std::size_t pos = 0x28;
    for (auto& f : fields) {
        const std::string key = f.key;
        EXPECT_EQ(Text(b + pos, key.size()), key);
        pos += key.size() + f.width;
        EXPECT_EQ(b[pos], '\n') << key;
        ++pos;
    }
    for (std::size_t i = pos; i < LM_SIGNATURE_BLOCK_SIZE; ++i) ASSERT_EQ(b[i], 0) << i;
}

}  // namespace
