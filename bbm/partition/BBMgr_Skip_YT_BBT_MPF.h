// "Skip_YT_BBT_MPF": up to 16 QMP partitions ("QMP Partition n Start /
// End / Length / Attribute"; the Attribute is required but has no effect),
// each skip-mapped on its own, and the two YT bad-block table copies of
// "Skip_YT_BBT" (layout in YtBbtTables.h) on the two highest good blocks
// of every socket as logical blocks N-1 (BBT0) and N-2 (BBT1). A socket
// whose partition data would reach a table block is failed. Parts with
// 2048 main words per page only.
#pragma once
#include "BBMgr_Skip.h"
#include "PartitionScheme.h"
#include "YtBbtTables.h"

class BBMgr_YT_BBT_MPF : public PartitionScheme<BBMgr_Skip> {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static const PartitionLayout kLayout;

    template <class... Args>
    explicit BBMgr_YT_BBT_MPF(Args... args)
        : PartitionScheme(kLayout, "bbm\\BBMgr_Skip_YT_BBT_MPF", args...),
          m_layout{m_page_size * m_dev_word_size, m_spare_size * m_dev_word_size}
    {
        CheckGeometry();
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_YT_BBT_MPF>(params); }

    ~BBMgr_YT_BBT_MPF() override;

    void Initialize() override;
    using PartitionScheme::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    bool BadBlocksReadNotify() override;

    void NAND_m_Ecc1Calculate(unsigned long* data, unsigned long* code, unsigned long nBytes);

    std::uint32_t Attribute(std::uint32_t n) const { return m_attribute[n]; }

private:
    void CheckGeometry();
    std::uint8_t* LaneArea(int lane) const;
    bool FailLane(int lane);

    ytbbt::Layout m_layout;
    std::uint8_t* m_work_space = nullptr;
    std::uint32_t m_attribute[kPartitions] = {};
    std::uint32_t m_table[MAX_SOCKET_NUM][2];  // BBT0, BBT1 per lane
};
