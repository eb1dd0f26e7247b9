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
#include "ose.h"

class BBMgr_CorvithSkipType : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kNoBlock = 0xFFFFFFFFu;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_CorvithSkipType(Args... args) : BBMgr_Skip(args...)
    {
        dbgprintf("BBMgr_CorvithSkipType: construct\n");
    }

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
