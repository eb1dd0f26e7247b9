// "Skip MPF GMRV" (0xED): the QMP partition layout (up to 16 skip-mapped
// partitions, only their data blocks and block 0 programmed) with block 0
// carrying, per socket, a bad-block list page (pages 0-2) and a status page
// (page 3), built in the host's work space after every detection:
//
//   work space: socket i's list page at 2 P i, its status page at 2 P i + P
//
//   list page    0  BA DD B1 0C        status page  0  'S' 'T' 'A' 'T'
//                4  count (BE16)                    4  count (BE16)
//                6  bad blocks (BE16 each)          6  00 01 00 01, 10-15 00
//           6 + 2c  CRC-16, low byte first       1266  00 00 00 00
//                                                2020  CRC-16 of 0..2019, low byte first
//   both: spare + 4 + 14 s (s = 0..3) the 13-byte BCH parity of sector s;
//   every other byte 0xFF.
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class BBMgr_MPF_GMRV : public PartitionScheme<BBMgr_Qualcomm> {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static const PartitionLayout kLayout;

    template <class... Args>
    explicit BBMgr_MPF_GMRV(Args... args) : PartitionScheme(kLayout, "bbm\\BBMgr_Skip_MPF_GMRV", args...)
    {
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MPF_GMRV>(params); }

    ~BBMgr_MPF_GMRV() override;

    void Initialize() override;
    using PartitionScheme::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;

private:
    void BuildPages(int lane);

    unsigned char* m_pWorkSpace = nullptr;
    std::uint32_t m_dwWorkSpaceSize = 0;
};
