#include "BBMgr_RZ550_Broadcom.h"

#include <algorithm>
#include <cstdio>

#include "BBSchemeRegistry.h"
#include "SchemeHostMem.h"
#include "ose.h"

BB_SCHEME_REGISTER(BBMgr_RZ550_Broadcom, 63, 0x56, "BroadCom XOR Remapping")

const PartitionLayout BBMgr_RZ550_Broadcom::kLayout = {"QMP Partition", kPartitions, PartitionCore::kShortageDut};

BBMgr_RZ550_Broadcom::~BBMgr_RZ550_Broadcom()
{
    dbgprintf("BBMgr_RZ550_Broadcom: dtor\n");
    for (auto& list : m_pdwRemappedBadBlocks) SchemeHostFree(m_flashapi_p, list);
}

std::uint64_t BBMgr_RZ550_Broadcom::BlockBytes() const
{
    return static_cast<std::uint64_t>(m_page_size) * m_dev_word_size * m_pages_per_blk;
}

std::uint64_t BBMgr_RZ550_Broadcom::Remapped(std::uint64_t block) const
{
    const std::uint64_t b = BlockBytes();
    return b ? (((block * b) ^ kWindowXor) - m_dwStartOffset) / b : 0;
}

std::uint64_t BBMgr_RZ550_Broadcom::Physical(std::uint64_t window) const
{
    const std::uint64_t b = BlockBytes();
    return b ? ((window * b + m_dwStartOffset) ^ kWindowXor) / b : 0;
}

std::uint32_t BBMgr_RZ550_Broadcom::DeviceBlockOf(std::uint32_t window, const void* self)
{
    const auto* s = static_cast<const BBMgr_RZ550_Broadcom*>(self);
    const std::uint64_t p = s->Physical(window);
    return p < s->m_dev_blocks ? static_cast<std::uint32_t>(p) : PartitionCore::kNoBlock;
}

void BBMgr_RZ550_Broadcom::ComputeStartOffset()
{
    // The device size in 64 bits: 4 GiB and more must not wrap to small.
    const std::uint64_t d = BlockBytes() * m_dev_blocks;
    m_dwStartOffset = d <= 0x8000000u ? 0x18000000u : d <= 0x10000000u ? 0x10000000u : 0u;
}

void BBMgr_RZ550_Broadcom::CheckWindow() const
{
    const std::uint64_t bound = BlockBytes() ? kWindowBytes / BlockBytes() : 0;
    for (std::uint32_t n = 0; n < m_core.Count(); ++n) {
        if (!m_core.Used(n)) continue;
        // A partition past the window would never be walked; one whose
        // blocks fall off the device would be given no block.
        bool inside = m_core.Start(n) < bound;
        for (std::uint64_t k = m_core.Start(n); inside && k <= m_core.End(n); ++k)
            inside = Physical(k) < m_dev_blocks;
        if (inside) continue;
        char text[96];
        std::snprintf(text, sizeof text, "QMP Partition %u lies outside the XOR window.", static_cast<unsigned>(n + 1));
        m_flashapi_p->ExceptionThrow(553, __LINE__, m_src, text);
    }
}

void BBMgr_RZ550_Broadcom::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    m_core.ReadFixed(*this, api, m_dev_blocks, m_src);
    ComputeStartOffset();
    dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks),
              static_cast<unsigned>(m_dwStartOffset));
    // Every error comes before the first selection change.
    m_core.Check(api, true, m_src);
    CheckWindow();
    m_core.AllocateMaps(api, m_dev_blocks, m_src);
    for (auto& list : m_pdwRemappedBadBlocks)
        if (!list)
            list = SchemeHostAllocFilled<BB_LIST_ENTRY>(
                // As many entries as the base's lists hold.
                api, (std::size_t{m_blk_bad_max} + 1) * sizeof(BB_LIST_ENTRY), 0, m_src, __LINE__);
    m_core.SelectStepDown(api, m_dev_blocks);
}

bool BBMgr_RZ550_Broadcom::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    ComputeStartOffset();
    std::uint32_t listed[MAX_SOCKET_NUM] = {};
    const BB_LIST_ENTRY* lists[MAX_SOCKET_NUM] = {};
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        BB_LIST_ENTRY* out = m_pdwRemappedBadBlocks[lane];
        if (!out) continue;
        listed[lane] = ListedInList(lane);
        for (std::uint32_t i = 0; i < listed[lane]; ++i) {
            const std::uint64_t r = Remapped(m_bad_blk_list[lane][i].bad_blk);
            out[i].bad_blk = r < m_dev_blocks ? static_cast<std::uint32_t>(r) : PartitionCore::kNoBlock;
            out[i].repl_blk = m_bad_blk_list[lane][i].bad_blk;
        }
        std::sort(out, out + listed[lane],
                  [](const BB_LIST_ENTRY& a, const BB_LIST_ENTRY& b) { return a.bad_blk < b.bad_blk; });
        lists[lane] = out;
    }
    return m_core.MapLanes(
        lists, listed, m_dev_blocks, m_pairs, [this](int lane, const char* text) { return ReportLane(lane, text); },
        m_src);
}
