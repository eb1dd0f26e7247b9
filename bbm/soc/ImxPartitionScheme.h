// What the i.MX partition schemes with NFC table pages share on top of the
// partition machinery: the maps rebuilt with at most one fail report per
// lane, and read-back only of the image's blocks (table blocks past the
// image hold no image bytes).
#pragma once
#include <cstdint>

#include "BBMgr_Qualcomm.h"
#include "PartitionScheme.h"

class ImxPartitionScheme : public PartitionScheme<BBMgr_Qualcomm> {
public:
    using PartitionScheme::PartitionScheme;

    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override
    {
        if (block >= m_img_blocks) {
            dest = nullptr;
            return nullptr;
        }
        return PartitionScheme::PageDataGetRead(block, page, dest, window);
    }

protected:
    // Fails lane `lane` with its job-log line unless `reported` already
    // names it (then only the line is logged); true when no socket is left.
    bool ReportOnce(unsigned& reported, int lane, const char* text)
    {
        if (reported & (1u << lane)) {
            m_flashapi_p->EvtLogPost(text);
            return false;
        }
        reported |= 1u << lane;
        return ReportLane(lane, text);
    }

    // The maps from the bad-block lists, each shortage reported once per
    // lane through `reported`; true when no socket is left.
    bool MapLanesOnce(unsigned& reported)
    {
        std::uint32_t listed[MAX_SOCKET_NUM];
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) listed[i] = ListedInList(i);
        return m_core.MapLanes(
            m_bad_blk_list, listed, m_dev_blocks, m_pairs,
            [this, &reported](int lane, const char* text) { return ReportOnce(reported, lane, text); }, m_src);
    }
};
