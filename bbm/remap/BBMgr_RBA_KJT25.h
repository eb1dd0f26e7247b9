// "RBAKJT25": a fixed layout of a 2048-block device of 2048-byte pages.
// Logical block b lies on physical block b + 1; the reserved block area
// (RBA) from block 1984 to the top replaces bad user blocks counting down
// from the top; logical block 1976 is physical block 0, whose page 0 is
// each socket's block-map page (BMP), multi-byte values little-endian:
//
//   byte 0 .. 3           signature 0x8192A5A7 (A7 A5 92 81)
//   byte 4 .. 7           bad blocks: listed user blocks + RBA blocks passed over
//   byte 8 .. 11          next free replacement block
//   byte 12 + 8e .. +7    entry e: bad block, replacement
//   rest of the main area 0x00
//   spare 16s .. 16s + 15 0xFF, BCH-4 code of main sector s at 16s + 9
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class BBMgrRBAKJT25 : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrRBAKJT25>(params); }

    static constexpr std::uint32_t kUserStart = 1;
    static constexpr std::uint32_t kRbaStart = 1984;
    static constexpr std::uint32_t kLastLogical = 1983;
    static constexpr std::uint32_t kBmpLogical = 1976;
    static constexpr std::uint32_t kBmpPhysical = 0;
    static constexpr std::uint32_t kMainBytes = 2048;
    static constexpr std::uint32_t kSignature = 0x8192A5A7;
    static constexpr std::uint32_t kSigOffset = 0;
    static constexpr std::uint32_t kCountOffset = 4;
    static constexpr std::uint32_t kNextOffset = 8;
    static constexpr std::uint32_t kEntriesOffset = 12;
    static constexpr std::uint32_t kEntryBytes = 8;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgrRBAKJT25() override;

    // Both true when a socket failure they reported left no socket.
    bool MapBlocks();
    void BMPBufferGenerate();

private:
    std::uint32_t m_usRBABlkAmount = 0;
    std::uint32_t m_dwBadBlkCnt[MAX_SOCKET_NUM] = {};
    std::uint32_t m_dwReDirectBlkIdx[MAX_SOCKET_NUM] = {};
    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_bmp_page[MAX_SOCKET_NUM] = {};
};
