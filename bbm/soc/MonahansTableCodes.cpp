// The spare-area codes of the relocation table page. Spare bytes of a
// 2048 + 64 page (sector s = 0 ... 3):
//
//   8 + 16s ... 15 + 16s   the device's own ECC (left erased)
//   32 ... 61              boot-ROM parity, byte 29 first
//   40 + 6s ... 45 + 6s    6-byte ECC or two 3-byte codes of sector s
#include <cstring>

#include "BootRomBch.h"
#include "MonahansEcc.h"
#include "MonahansRelocation.h"

namespace {
constexpr std::uint32_t kSixByteAt = 40;
constexpr std::uint32_t kSixByteStride = 6;
constexpr std::uint32_t kOnChipEccAt = 8;
constexpr std::uint32_t kOnChipEccStride = 16;
constexpr std::uint32_t kOnChipEccBytes = 8;
constexpr std::uint32_t kParityAt = 32;
// The work copy of a 16-bit page, as large as the family has always taken it.
constexpr std::uint32_t kWorkPages = 5;

void StoreSix(std::uint8_t* at, const unsigned char* ecc, bool swapPairs)
{
    for (unsigned k = 0; k < kSixByteStride; ++k) at[k] = ecc[swapPairs ? k ^ 1u : k];
}
}  // namespace

void MonahansRelocation::WriteSixByteCode(unsigned char* page) const
{
    unsigned char ecc[kSixByteStride];
    for (std::uint32_t s = 0; s < Sectors(); ++s) {
        ECC_Monahans_6BYTE(page + kSectorBytes * s, ecc, static_cast<unsigned char>(m_dev_word_size));
        StoreSix(Spare(page) + kSixByteAt + kSixByteStride * s, ecc, m_dev_word_size == 2);
    }
}

void MonahansRelocation::WriteTwoThreeByteCode(unsigned char* page, bool swapPairs) const
{
    unsigned char ecc[kSixByteStride];
    for (std::uint32_t s = 0; s < Sectors(); ++s) {
        ECC_Monahans_2_3BByte(page + kSectorBytes * s, ecc);
        StoreSix(Spare(page) + kSixByteAt + kSixByteStride * s, ecc, swapPairs);
    }
}

void MonahansRelocation::EraseOnChipEccBytes(unsigned char* page) const
{
    for (std::uint32_t s = 0; s < Sectors(); ++s)
        std::memset(Spare(page) + kOnChipEccAt + kOnChipEccStride * s, 0xFF, kOnChipEccBytes);
}

void MonahansRelocation::WriteBootRomParity(unsigned char* page, bool overSwapped)
{
    unsigned char parity[kBootRomBchParityBytes];
    const bool bus16 = m_dev_word_size == 2;
    if (bus16 && overSwapped) {
        // The whole copy is exchanged, so the parity covers the same bytes
        // an 8-bit device's would.
        const std::size_t bytes = static_cast<std::size_t>(kWorkPages) * m_page_sz_bytes;
        auto* work = static_cast<unsigned char*>(Alloc(bytes, __LINE__));
        BBMgr_SwapEndian(page, m_page_sz_bytes, work, 16);
        CalBootRomEcc(work, parity);
        m_flashapi_p->MemFree(work);
    } else {
        CalBootRomEcc(page, parity);
    }
    // 8-bit: spare 32 + m = parity 29 - m. 16-bit: the same bytes with each
    // pair exchanged, spare 32 + 2i = parity 28 - 2i, 33 + 2i = 29 - 2i.
    std::uint8_t* at = Spare(page) + kParityAt;
    const unsigned swap = bus16 ? 1u : 0u;
    for (unsigned m = 0; m < kBootRomBchParityBytes; ++m) at[m] = parity[(kBootRomBchParityBytes - 1 - m) ^ swap];
}
