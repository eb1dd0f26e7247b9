// "Mixed style Multiple Partition" (0x9C): up to 16 partitions from the
// "QMP Partition n" settings, each in one of four styles with its own limit
// of bad blocks:
//   0 one to one (a block bad on a lane is not programmed there),
//   1 skip upward from Start,
//   2 bad-block map, skip downward from End (data in the last Length blocks),
//   3 bad-block map, one to one.
// Every block of a map partition carries the map (MixedStyleMapPage.h) in
// its first pages; detection reads those copies back (table style). While
// programming, logical block 0 and the highest map block trade places, so
// the map is written first.
//
// A no-padding partition (Attribute bit 7) leaves its unused blocks out of
// the image: later partitions' image blocks (DataStart) start lower.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"
#include "ose.h"

class BBMgr_MixedStyleMPF : public BadBlockMgr {
public:
    static constexpr std::uint32_t kPartitions = 16;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // The fourteen constructor values of BadBlockMgr, in their order.
    template <class... Args>
    explicit BBMgr_MixedStyleMPF(Args... args) : BadBlockMgr(args...)
    {
        dbgprintf("BBMgr_MixedStyleMPF: construct\n");
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_MixedStyleMPF>(params); }

    void Initialize() override;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                    ImagePageInfo& window) override;
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override;
    bool BadBlocksReadNotify() override;
    bool BBMDisturbBlankCheck() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, unsigned short** data) override;
    int BB_TableGetNumPages() override;
    bool BB_GetBadBlockInfo(unsigned char* table) override;
    ~BBMgr_MixedStyleMPF() override;

    // The reverse skip rule: the n-th good block counted down from `end`.
    virtual void Skip_Rev(unsigned long logical, unsigned long* out, unsigned long end);

    // The partition holding image block b, or kPartitions.
    std::uint32_t FindPartition(unsigned long b) const;
    bool IsPartitionUsed(unsigned long n) const;

    std::uint32_t Style(std::uint32_t n) const { return m_dwPartitionStyle[n]; }
    std::uint32_t MaxBB(std::uint32_t n) const { return m_dwPartitionMaxBB[n]; }
    std::uint32_t DataStart(std::uint32_t n) const { return m_dwPartitionDataStart[n]; }
    bool NoPadding(std::uint32_t n) const { return m_bNoPadding[n]; }
    std::uint32_t MapBlock() const { return m_dwBBMapBlock; }

private:
    // The block the host's current operation stands for (0 and the map
    // block trade places while programming).
    unsigned long Swapped(unsigned long block);
    // Partition p's device block for image block a.
    std::uint64_t DeviceBlock(std::uint32_t p, unsigned long a) const;
    bool ListedOn(int lane, std::uint64_t block) const;
    // The first used partition of style 2 or 3, or kPartitions.
    std::uint32_t MapPartition() const;
    void ReadPartitions();

    std::uint32_t m_dwPartitionDataStart[kPartitions] = {};
    std::uint32_t m_dwPartitionStart[kPartitions] = {};
    std::uint32_t m_dwPartitionEnd[kPartitions] = {};
    std::uint32_t m_dwPartitionLength[kPartitions] = {};
    std::uint32_t m_dwPartitionStyle[kPartitions] = {};
    std::uint32_t m_dwPartitionMaxBB[kPartitions] = {};
    bool m_bNoPadding[kPartitions] = {};
    unsigned char* m_pPageBuf[MAX_SOCKET_NUM] = {};
    std::uint32_t m_BBTablepages = 0;
    std::uint32_t m_BBTablepagesPerBlock = 0;
    int m_iTablePageRead[MAX_SOCKET_NUM] = {-1, -1, -1, -1};
    unsigned char* m_BadBlockInfo_p = nullptr;
    std::uint32_t m_dwBBMapBlock = kNone;
    unsigned char* m_pImagePage = nullptr;
    // Decided at the first question, for this object's life.
    int m_iDisturbBlankCheck = -1;
};
