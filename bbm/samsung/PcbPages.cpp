#include "PcbPages.h"

#include <cstring>

#include "Hamming.h"
#include "PageBytes.h"

namespace pcb {

void WriteHeader(std::uint8_t* page, const char* text8, std::uint32_t block)
{
    std::memcpy(page, text8, kTextBytes);
    PutLe16(page + kHeaderVersionAt, kHeaderVersion);
    PutLe16(page + kHeaderBlockAt, block);
    std::memset(page + kHeaderZeroAt, 0, kHeaderZeroBytes);
}

std::uint32_t WriteMap(std::uint8_t* page, const BB_LIST_ENTRY* list, std::uint32_t listed, std::uint32_t look,
                       std::uint32_t lo, std::uint32_t hi, std::uint32_t rbaStart, unsigned parts)
{
    for (unsigned p = 0; p < parts; ++p) std::memcpy(page + p * kMapPartBytes, kMapMagic, sizeof kMapMagic);
    const std::uint32_t n = listed < look ? listed : look;
    std::uint32_t written = 0;
    std::uint32_t left = 0;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t b = list[k].bad_blk;
        if (b < lo || b >= hi) continue;
        const std::uint32_t part = written / kMapPartEntries;
        if (part >= parts) {
            ++left;
            continue;
        }
        std::uint8_t* at = page + part * kMapPartBytes + sizeof kMapMagic + (written % kMapPartEntries) * kMapEntryBytes;
        PutLe16(at, b);
        PutLe16(at + 2, list[k].repl_blk - rbaStart);
        ++written;
    }
    return left;
}

void WritePartitionPage(std::uint8_t* page, std::uint32_t version, const PartitionEntry* entries,
                        std::uint32_t count, const char* text8)
{
    std::memcpy(page, text8, kTextBytes);
    PutLe32(page + kPartiVersionAt, version);
    PutLe32(page + kPartiCountAt, count);
    const std::uint32_t n = count < kMaxPartitions ? count : kMaxPartitions;
    for (std::uint32_t j = 0; j < n; ++j) {
        std::uint8_t* at = page + kPartiEntriesAt + j * kPartiEntryBytes;
        PutLe32(at, entries[j].id);
        PutLe32(at + 4, entries[j].attribute);
        PutLe32(at + 8, entries[j].start);
        PutLe32(at + 12, entries[j].length);
    }
}

void WriteSmallSpare(std::uint8_t* spare, const std::uint8_t* main, std::uint32_t address)
{
    static constexpr std::uint8_t kMark[3] = {0xFE, 0xFF, 0xFF};
    std::size_t at = 0;
    if (address != kNoAddress) {
        spare[0] = static_cast<std::uint8_t>(address);
        spare[1] = static_cast<std::uint8_t>(address >> 8);
        spare[2] = static_cast<std::uint8_t>(address >> 16);
        at = 3;
    }
    std::memcpy(spare + at, kMark, sizeof kMark);
    EccGen3(main, false);
    std::memcpy(spare + at + 3, ecc_gen, 3);
    spare[at + 6] = 0x00;
    spare[at + 7] = 0x00;
    std::memset(spare + at + 8, 0xFF, kChunkBytes - (at + 8));
}

void WriteBus16Spare(std::uint8_t* spare, std::size_t spareBytes)
{
    std::memset(spare, 0xFF, spareBytes);
    if (spareBytes > 5) spare[5] = 0xFE;
    if (spareBytes > 21) spare[21] = 0xFE;
}

void WriteLargeSpareMark(std::uint8_t* spare)
{
    static constexpr std::uint8_t kMark[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
    std::memcpy(spare, kMark, sizeof kMark);
}

void CopySector(std::uint8_t* dst, unsigned sector, const std::uint8_t* src)
{
    std::memcpy(dst + sector * kSectorBytes, src, kSectorBytes);
}

void CopyChunk(std::uint8_t* dst, std::size_t mainBytes, unsigned chunk, const std::uint8_t* src)
{
    std::memcpy(dst + mainBytes + chunk * kChunkBytes, src + mainBytes, kChunkBytes);
}

}  // namespace pcb
