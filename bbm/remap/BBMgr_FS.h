// "File System style": the last `m_blk_bad_max` blocks of the device are a
// reserved block area (RBA) that replaces bad blocks, and page 0 of block 0
// carries each socket's replacement map after the image's first eight
// bytes, for a file system that reads it at start-up:
//
//   byte 0 .. 7           the image's bytes
//   byte 8 + 4e .. +1     entry e: bad block      (16 bits)
//   byte 8 + 4e + 2 .. +3 entry e: replacement    (16 bits)
//   the rest of the page  0xFF (spare area included)
//
// one entry per listed bad block of the socket, in list order; each 16-bit
// value low byte first, except on a 16-bit device whose host does not
// deliver words in device order (host flag 8 clear): high byte first. The
// e-th listed block is replaced by the (e+1)-th good block of the RBA
// counted up from its start. Every other page is the image's.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class BBMgrFS : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrFS>(params); }

    static constexpr std::uint32_t kMapImageBytes = 8;   // the image's bytes ahead of the entries
    static constexpr std::uint32_t kEntryBytes = 4;
    static constexpr std::uint32_t kEntryBadOffset = 0;
    static constexpr std::uint32_t kEntryReplOffset = 2;
    static constexpr unsigned long kMapBlock = 0;
    static constexpr unsigned long kMapPage = 0;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgrFS() override;

    // Assigns the replacements and writes every lane's map page; true when
    // a socket failure it reported left no socket in the job.
    bool BMPBufferGenerate();

private:
    void WriteMapPage(int lane);

    std::uint32_t m_usRBAStartNo = 0;
    std::uint32_t m_usRBABlkAmount = 0;
    std::uint32_t m_dwPageBytes = 0;
    std::uint8_t* m_map_page[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_stage_page[MAX_SOCKET_NUM] = {};
};
