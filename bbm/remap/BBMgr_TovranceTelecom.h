// "TOVRANCE": the image one to one on the user area 0 .. S - 1; a reserved
// block area (RBA) of R = 20 x (N / 1024) blocks S = N - R - 2 .. N - 3
// replaces bad user blocks from its top down; the two top blocks N - 2 and
// N - 1 both carry the lane's block-map page (BMP) in page 0, 16-bit
// values little-endian:
//
//   byte 0 .. 1        signature 81 7E
//   byte 2 .. 3        reserved blocks consumed (replacements + bad ones passed)
//   byte 4 + 4k .. +3  entry k: bad block, replacement (0: none), for every
//                      listed block below N - 2 in list order
//   rest of the page   0xFF, except spare bytes 6 .. 8: the code of main bytes 0 .. 511
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class BBMgrTOVRANCE : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgrTOVRANCE>(params); }

    static constexpr std::uint32_t kSignature = 0x817E;   // stored 81 7E
    static constexpr std::uint32_t kCountOffset = 2;
    static constexpr std::uint32_t kEntriesOffset = 4;
    static constexpr std::uint32_t kEntryBytes = 4;
    static constexpr std::uint32_t kSpareEccOffset = 6;
    static constexpr std::uint32_t kEccSectorBytes = 512;
    static constexpr std::uint32_t kBmpBlocks = 2;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    ~BBMgrTOVRANCE() override;

    // True when a socket failure it reported left no socket in the job.
    bool MapBlocks();
    void BMPBufferGenerate();

private:
    bool FailLane(int lane, const char* fmt, unsigned long first);

    std::uint32_t m_usRBAStartNo = 0;
    std::uint32_t m_usRBABlkAmount = 0;
    std::uint32_t m_consumed[MAX_SOCKET_NUM] = {};
    std::uint32_t* m_dwBlockMap[MAX_SOCKET_NUM] = {};
    std::uint8_t* m_bmp_page[MAX_SOCKET_NUM] = {};
};
