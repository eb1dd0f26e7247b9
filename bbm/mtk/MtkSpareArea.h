// The MTK spare layouts of a built page, shared by the MTK and the RJD
// schemes (offsets in the spare area; ECC(s) is the MTK Hamming code of
// main-area bytes 512s ... 512s + 511). The other spare bytes stay as given.
//
//   data page, four sectors    ECC(s) at 44 + 4s, s = 0..3; the 16-bit sum
//   data page, one sector      ECC(0) at 8; the 16-bit sum
//   FS page, several sectors   ECC(s) at 8 + 16s; the 32-bit value at 4
//   FS page, one sector        ECC(0) at 0; the 32-bit value at 12
//   ECC2, per 16-byte group s  the ECC2 codes of the sector's two 256-byte
//                              halves at 8 and 11; on an FS page the code
//                              of the group's first 8 bytes at 14
//
// The sum (of all spare words but the last) goes low byte first at spare
// offset `sumAt`, which the schemes name by the spare area's word count.
#pragma once
#include <cstddef>
#include <cstdint>

#include "MtkCodes.h"
#include "PageBytes.h"

namespace mtkspare {

inline void DataPage(const std::uint8_t* main, std::uint8_t* spare, bool fourSectors, std::size_t spareBytes,
                     std::size_t sumAt)
{
    if (fourSectors)
        for (std::size_t s = 0; s < 4; ++s) codes::MtkHammingEcc512(main + 512 * s, spare + 44 + 4 * s);
    else
        codes::MtkHammingEcc512(main, spare + 8);
    // Taken with the codes in place.
    PutLe16(spare + sumAt, codes::MtkSpareSum16(spare, spareBytes));
}

// `sectors` of 0 or 1: the one-sector layout. A null value is not stored.
inline void FsPage(const std::uint8_t* main, std::uint8_t* spare, std::size_t sectors, const std::uint32_t* value)
{
    if (sectors > 1) {
        for (std::size_t s = 0; s < sectors; ++s) codes::MtkHammingEcc512(main + 512 * s, spare + 8 + 16 * s);
        if (value) PutLe32(spare + 4, *value);
    } else {
        codes::MtkHammingEcc512(main, spare);
        if (value) PutLe32(spare + 12, *value);
    }
}

inline void Ecc2(const std::uint8_t* main, std::uint8_t* spare, std::size_t groups, bool fs)
{
    for (std::size_t s = 0; s < groups; ++s) {
        std::uint8_t* g = spare + 16 * s;
        codes::MtkEcc2Of256(main + 512 * s, g + 8);
        codes::MtkEcc2Of256(main + 512 * s + 256, g + 11);
        // Over the group's first 8 spare bytes, its first code included.
        if (fs) codes::MtkEcc2Of8(g, g + 14);
    }
}

}  // namespace mtkspare
