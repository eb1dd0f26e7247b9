// Layout of the configuration block (big-endian):
//   0x00 u32 magic 0x2BAD4ADA      0x04 u32 text capacity 0x1000
//   0x08 u32 text bytes in use     0x0C 8 zero bytes
//   0x14 u32 load address          0x18 12 zero bytes
//   0x24 32 bytes "OSE load module", zero-padded
//   0x44 text lines "KEY=value\n", zero fill to 0x1044
// Signature block: a 40-byte title, then "KEY=value\n" lines, a terminating
// zero and zero fill; the packaging step replaces the values.
#include "ModuleBlocks.h"

#include <array>
#include <string_view>

#ifndef NANDALG_LM_IDENTITY
#define NANDALG_LM_IDENTITY "4E414E44"
#endif

namespace {

constexpr std::string_view kIdentity = NANDALG_LM_IDENTITY;
static_assert(kIdentity.size() == 8, "the load-module identity is 8 hexadecimal digits");

constexpr std::uint32_t kMagic = 0x2BAD4ADAu;
constexpr std::uint32_t kTextCapacity = 0x1000;
constexpr std::size_t kTextStart = 0x44;
constexpr std::size_t kAddressField = 0x14;
constexpr std::size_t kNameField = 0x24;

template <std::size_t N>
struct Builder {
    std::array<unsigned char, N> bytes{};
    std::size_t pos = 0;

    constexpr void PutBE32(std::size_t at, std::uint32_t v)
    {
        bytes[at] = static_cast<unsigned char>(v >> 24);
        bytes[at + 1] = static_cast<unsigned char>(v >> 16);
        bytes[at + 2] = static_cast<unsigned char>(v >> 8);
        bytes[at + 3] = static_cast<unsigned char>(v);
    }
    constexpr void PutText(std::size_t at, std::string_view s)
    {
        for (std::size_t i = 0; i < s.size(); ++i) bytes[at + i] = static_cast<unsigned char>(s[i]);
    }
    constexpr void Line(std::string_view key, std::string_view value)
    {
        PutText(pos, key);
        pos += key.size();
        bytes[pos++] = '=';
        PutText(pos, value);
        pos += value.size();
        bytes[pos++] = '\n';
    }
    // A value field of fixed width for the packaging step, space-padded.
    constexpr void FixedLine(std::string_view key, std::string_view value, std::size_t width)
    {
        PutText(pos, key);
        pos += key.size();
        bytes[pos++] = '=';
        for (std::size_t i = 0; i < width; ++i)
            bytes[pos + i] = i < value.size() ? static_cast<unsigned char>(value[i]) : ' ';
        pos += width;
        bytes[pos++] = '\n';
    }
};

constexpr auto MakeConfigBlock()
{
    Builder<LM_CONFIG_BLOCK_SIZE> b;
    b.pos = kTextStart;
    b.Line("OSE_LM_IDENTITY", kIdentity);
    b.Line("OSE_LM_STACK_SIZES", "64,128,256,512,0x400,0x800,0x1000,0x2000");
    b.Line("OSE_LM_SIGNAL_SIZES", "8,16,32,64,128,0x100,0x400,0x1000");
    b.Line("OSE_LM_POOL_SIZE", "0x8000");
    b.Line("OSE_LM_SUPERVISOR_MODE", "YES");
    b.Line("OSE_LM_MAIN_NAME", kIdentity);
    b.Line("OSE_LM_MAIN_STACK_SIZE", "0x1000");
    b.Line("OSE_LM_MAIN_PRIORITY", "20");
    b.PutBE32(0x00, kMagic);
    b.PutBE32(0x04, kTextCapacity);
    b.PutBE32(0x08, static_cast<std::uint32_t>(b.pos - kTextStart));
    b.PutText(kNameField, "OSE load module");
    return b;
}

constexpr auto kConfig = MakeConfigBlock();
static_assert(kConfig.pos - kTextStart == 0x10E);

#define NANDALG_STR2(x) #x
#define NANDALG_STR(x) NANDALG_STR2(x)

constexpr auto MakeSignatureBlock()
{
    Builder<LM_SIGNATURE_BLOCK_SIZE> b;
    b.PutText(0, "Korvalde Corporation Algorithm");
    b.pos = 0x28;
    b.FixedLine("OS", "OSE 5.5.1", 9);
    b.FixedLine("Compiler", "GCC " NANDALG_STR(__GNUC__) "." NANDALG_STR(__GNUC_MINOR__), 9);
    b.FixedLine("Builddate", __DATE__ " " __TIME__, 26);
    // The packaging step sets the flag and computes the signature.
    b.FixedLine("Encryption", "0", 1);
    b.FixedLine("Signature", "0000000000000000000000000000000000000000000000000000000000", 58);
    b.bytes[b.pos] = 0;
    return b;
}

constexpr auto kSignature = MakeSignatureBlock();

template <std::size_t N>
constexpr std::array<unsigned char, N> Bytes(const Builder<N>& b)
{
    return b.bytes;
}

}  // namespace

// Composed at compile time, so the sections hold the blocks in the image.
__attribute__((section(".lm_config"), used, aligned(4)))
constinit std::array<unsigned char, LM_CONFIG_BLOCK_SIZE> lm_config_block = Bytes(kConfig);
__attribute__((section(".lm_signature"), used, aligned(4)))
constinit std::array<unsigned char, LM_SIGNATURE_BLOCK_SIZE> lm_signature_block = Bytes(kSignature);

void LmConfigBlockRelocate()
{
    const auto addr = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(lm_config_block.data()));
    lm_config_block[kAddressField] = static_cast<unsigned char>(addr >> 24);
    lm_config_block[kAddressField + 1] = static_cast<unsigned char>(addr >> 16);
    lm_config_block[kAddressField + 2] = static_cast<unsigned char>(addr >> 8);
    lm_config_block[kAddressField + 3] = static_cast<unsigned char>(addr);
}
