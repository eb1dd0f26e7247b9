// "Ostravel MultiPartition": three partitions at fixed device blocks, each
// skip-mapped from its own first block; image and device block numbers of a
// partition's start coincide.
//
//   block 0 .. boot code ..| R1 |  tokens ..| R2 |  OS image .. last block
//                           ^TokensPhyStart   ^OSImagePhyStart
//
// R1 and R2, the last BootCodeMaxBB and TokensMaxBB blocks of the first two
// partitions, absorb their bad blocks: the image blocks there are switched
// out of programming, and asked for anyway they all go to the highest block
// good on every lane. Translation works from the bad-block lists directly.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"

class BBMgr_OstravelMP : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_OstravelMP>(params); }

    ~BBMgr_OstravelMP() override;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

private:
    bool InReserve(unsigned long logical) const;
    bool BadOnAnyLane(std::uint32_t block) const;

    std::uint32_t m_dwBootCodeMaxBB = 0;
    std::uint32_t m_dwTokensMaxBB = 0;
    std::uint32_t m_dwTokensPhyStartBlock = 0;
    std::uint32_t m_dwOSImagePhyStartBlock = 0;
};
