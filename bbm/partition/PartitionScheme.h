// The operations every partition scheme answers from its partition core
// alike, on any base scheme class: the map lookup, every device block
// offered (the selection decides which are programmed), the maps rebuilt
// after detection with the shortage reports, and read-back only of blocks
// a partition maps. A scheme derives from PartitionScheme<its base> and
// adds its settings, selection rule and mark array.
//
// PartitionScheme adds no virtual slot and writes no destructor line, so
// a scheme on it keeps the slots and the trace of a class derived from its
// base directly. It owns the core (m_core) and gives the maps back when the
// scheme goes.
#pragma once
#include <cstdint>

#include "BadBlockMgr.h"
#include "PartitionCore.h"
#include "PartitionMarks.h"

// How a family names and reports its partitions.
struct PartitionLayout {
    const char* prefix;        // setting names: "<prefix> 1 Start" ...
    std::uint32_t capacity;    // table entries
    const char* shortageLine;  // PartitionCore::kShortageSkt or kShortageDut
};

template <class Base>
class PartitionScheme : public Base {
public:
    // The layout, the unit's source name, then the base's constructor values.
    template <class... Args>
    PartitionScheme(const PartitionLayout& layout, const char* src, Args... args)
        : Base(args...), m_core(layout.prefix, layout.capacity, layout.shortageLine), m_src(src)
    {
    }

    ~PartitionScheme() override { m_core.Release(this->m_flashapi_p); }

    using Base::BlockNumTranslate;
    void BlockNumTranslate(unsigned long logical, unsigned long* physical) override
    {
        m_core.Translate(logical, physical);
    }

    std::uint32_t NumBlocksProgGet() override { return this->m_dev_blocks; }

    // The base check first; the maps only while a socket is left.
    bool BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify()) return true;
        return MapBlocks();
    }

    // Blocks no partition maps on every socket in the job get no destination.
    unsigned char* PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                   ImagePageInfo& window) override
    {
        dest = nullptr;
        if (!m_core.InsideOnLanes(static_cast<std::uint32_t>(block), BadBlockMgr::ActiveLaneMask())) return nullptr;
        return BadBlockMgr::PageDataGetRead(block, page, dest, window);
    }

    // Page data only for the lanes whose map lies inside the block's
    // partition (per-socket mode); the others, and every lane of a block
    // no partition holds, get none.
    int InsideLanesPageDataGet(unsigned long block, unsigned long page, BadBlockMgr::DATA_MODE_E& mode,
                               unsigned char** data, ImagePageInfo& window)
    {
        mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
        for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = nullptr;
        const unsigned inside = m_core.InsideLaneMask(static_cast<std::uint32_t>(block));
        if (!inside) return 0;
        BadBlockMgr::DATA_MODE_E shared = BadBlockMgr::DATA_MODE_SHARED;
        unsigned char* image[BadBlockMgr::MAX_SOCKET_NUM] = {};
        const int rc = BadBlockMgr::PageDataGet(block, page, shared, image, window);
        for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
            if (inside & (1u << s)) data[s] = image[0];
        return rc;
    }

    // Rebuilds the maps from the bad-block lists; true when a shortage
    // report left no socket in the job.
    bool MapBlocks()
    {
        std::uint32_t listed[BadBlockMgr::MAX_SOCKET_NUM];
        for (int i = 0; i < BadBlockMgr::MAX_SOCKET_NUM; ++i) listed[i] = this->ListedInList(i);
        return m_core.MapLanes(
            this->m_bad_blk_list, listed, this->m_dev_blocks, m_pairs,
            [this](int lane, const char* text) { return this->ReportLane(lane, text); }, m_src);
    }

    bool IsPartitionUsed(unsigned long n) const { return m_core.Used(static_cast<std::uint32_t>(n)); }
    const PartitionCore& Core() const { return m_core; }

protected:
    // The fixed-table start of Initialize the QMP schemes share: table,
    // checks and maps, one mark code per spare-area byte, then the
    // step-down selection, so every error comes before the first change.
    void InitializeFixedStepDown(unsigned short*& marks)
    {
        BadBlockMgr::Initialize();
        FlashProgAPI* api = this->m_flashapi_p;
        m_core.ReadFixed(*this, api, this->m_dev_blocks, m_src);
        m_core.Check(api, true, m_src);
        m_core.AllocateMaps(api, this->m_dev_blocks, m_src);
        if (!marks)
            marks = partitionmarks::BuildFromSettings(
                api, static_cast<std::size_t>(this->m_spare_size) * this->m_dev_word_size, this->m_dev_word_size,
                this->m_page_size, m_src);
        m_core.SelectStepDown(api, this->m_dev_blocks);
    }

    PartitionCore m_core;
    PartitionCore::PairRange m_pairs;  // none unless the scheme sets one
    const char* m_src;
};
