// "Mixed style Multiple Partition" (0xCB): two skip partitions at fixed
// blocks, a boot area and a file system.
//
//   device  0 .. 7 boot (4 data blocks, 4 spare) | 8 .. N-1 file system
//   image   0 .. 3 boot                          | 4 .. L+3 file system
//
// L is "Corvith FileSystem Partition Length". Each lane's map is built at
// detection from its bad-block list.
#pragma once
#include <cstdint>

#include "BBMgr_Skip.h"

class BBMgr_CorvithSkipType : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    BBMgr_CorvithSkipType(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                          unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                          FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                          unsigned long die_img_start_addr, unsigned long die_end_addr,
                          unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                          unsigned long bb_mark_offset);

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_CorvithSkipType>(params); }

    ~BBMgr_CorvithSkipType() override;

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    bool BadBlocksReadNotify() override;

    std::uint32_t Limit(int n) const { return m_part[n].limit; }

private:
    struct Partition {
        std::uint32_t start;
        std::uint32_t end;
        std::uint32_t length;
        std::uint32_t limit;   // bad blocks allowed
    };
    static constexpr std::uint32_t kBootBlocks = 8;
    static constexpr std::uint32_t kBootData = 4;

    // Fills the lane's map; false when a data block found no good block.
    bool MapLane(int lane);

    Partition m_part[2] = {};
    std::uint32_t* m_map[MAX_SOCKET_NUM] = {};
};
