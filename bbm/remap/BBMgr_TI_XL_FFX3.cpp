#include "BBMgr_TI_XL_FFX3.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "ReserveArea.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_TI_XL_FFX3";

BB_SCHEME_REGISTER(BBMgr_TI_XL_FFX3, 45, 0x8D, "TI X-Loader and FFX3.0")

BBMgr_TI_XL_FFX3::BBMgr_TI_XL_FFX3(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                   unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                   unsigned long die_start_addr, unsigned long die_img_start_addr,
                                   unsigned long die_end_addr, unsigned long die_img_end_addr,
                                   unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : FlashFxBmpBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset, kSrc)
{
}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3()
{
    dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
    for (auto*& w : m_window) SchemeHostFree(m_flashapi_p, w);
}

void BBMgr_TI_XL_FFX3::Initialize()
{
    BadBlockMgr::Initialize();
    const struct {
        const char* name;
        std::uint32_t* value;
    } settings[] = {
        {"TI Parition: 1st Image Start Block", &m_s1},
        {"TI Partition: 2nd Image Start Block", &m_s2},
        {"TI Partition: FS Image Start Block", &m_f},
        {"TI Partition: 1st Image Code Size (blocks)", &m_c1},
        {"TI Partition: 2nd Image Code Size (blocks)", &m_c2},
    };
    for (const auto& s : settings) {
        unsigned long value = 0;
        if (m_flashapi_p->SettingValueGet(s.name, &value)) *s.value = static_cast<std::uint32_t>(value);
    }
    Log("1st ptn, start at blk #%u, total #%u blks\n", static_cast<unsigned>(m_s1), static_cast<unsigned>(m_c1));
    Log("2nd ptn, start at blk #%u, total #%u blks\n", static_cast<unsigned>(m_s2), static_cast<unsigned>(m_c2));
    Log("FFX ptn, start at blk #%u\n", static_cast<unsigned>(m_f));
    if (!(m_s1 < m_s2 && m_s2 < m_f)) Fail(553, __LINE__, "Image 1 followed by 2 then File System");
    // A code larger than its window would make its padding negative.
    if (m_c1 > m_s2 - m_s1) Fail(553, __LINE__, "Image 1 code size exceeds its window");
    if (m_c2 > m_f - m_s2) Fail(553, __LINE__, "Image 2 code size exceeds its window");
    m_p1 = m_s2 - m_s1 - m_c1;
    m_p2 = m_f - m_s2 - m_c2;
    for (auto*& w : m_window)
        if (!w) w = SchemeHostAllocFilled<std::uint32_t>(m_flashapi_p, 4ul * m_dev_blocks, 0, m_src, __LINE__);
    for (std::uint32_t b = m_s1 + m_c1; b < m_s2; ++b) m_flashapi_p->BlockSelectSet(1, b, 0);
    for (std::uint32_t b = m_s2 + m_c2; b < m_f; ++b) m_flashapi_p->BlockSelectSet(1, b, 0);
    SetUpAreas();
    // The windows must lie in the user area, below the BMP blocks.
    if (m_f >= m_uba_size) Fail(553, __LINE__, "FS Image Start Block beyond the user area");
    SelectBmpBlocks();
}

std::uint32_t BBMgr_TI_XL_FFX3::Walk(int lane, std::uint32_t start, std::uint32_t offset) const
{
    const std::uint32_t n = ListedInList(lane);
    std::uint32_t repl = 0;
    auto bad = [&](std::uint32_t b) { return ListedReplacement(m_bad_blk_list[lane], n, b, &repl); };
    std::uint32_t b = start;
    while (bad(b)) ++b;
    for (std::uint32_t i = 0; i < offset; ++i)
        for (++b; bad(b);) ++b;
    return b;
}

bool BBMgr_TI_XL_FFX3::WalksStayInside(int lane) const
{
    const bool leading = m_s1 == 0 || Walk(lane, 0, m_s1 - 1) < m_s1;
    const bool window1 = m_c1 == 0 || Walk(lane, m_s1, m_c1 - 1) < m_s2;
    return leading && window1;
}

void BBMgr_TI_XL_FFX3::MapBlocks()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint32_t* w = m_window[lane];
        for (std::uint32_t l = 0; l < m_f; ++l) w[l] = 0;
        for (std::uint32_t l = 0; l < m_s1; ++l) w[l] = Walk(lane, 0, l);
        for (std::uint32_t l = m_s1; l < m_s1 + m_c1; ++l) w[l] = Walk(lane, m_s1, l - m_s1);
        for (std::uint32_t l = m_s2; l < m_s2 + m_c2; ++l) w[l] = Walk(lane, m_s2, l - m_s2);
    }
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!(active & (1u << lane))) continue;
        std::uint32_t k1 = 0, k2 = 0;
        const std::uint32_t n = ListedInList(lane);
        for (std::uint32_t k = 0; k < n; ++k) {
            const std::uint32_t b = m_bad_blk_list[lane][k].bad_blk;
            if (b <= m_s2) ++k1;
            else if (b <= m_f) ++k2;
        }
        // Beyond the counts, each walk must end inside its own area: bad
        // blocks below S1 push the leading walk into window 1, a bad S2 the
        // second window onto F.
        const bool image2Inside = m_c2 == 0 || Walk(lane, m_s2, m_c2 - 1) < m_f;
        char text[128];
        const int skt = static_cast<int>(SocketNumChange(lane + 1));
        if (k1 > m_p1 || !WalksStayInside(lane))
            std::snprintf(text, sizeof text,
                          "There are too many bad blocks in Image 1 on the device need:%u blocks of padding on DUT%d \n",
                          static_cast<unsigned>(m_p1), skt);
        else if (k2 > m_p2 || !image2Inside)
            std::snprintf(text, sizeof text,
                          "There are too many bad blocks in Image 2 on the device need:%u blocks of padding on DUT%d \n",
                          static_cast<unsigned>(m_p2), skt);
        else
            continue;
        if (ReportLane(lane, text)) noneLeft = true;
    }
    if (noneLeft) return true;
    MapBlocks();
    return BMPBufferGenerate();
}

bool BBMgr_TI_XL_FFX3::BMPBufferGenerate()
{
    std::uint32_t* map = TakeMap();
    bool noneLeft = false;
    const unsigned active = ActiveLaneMask();
    // The partition's own counts: its blocks to the device's end and its
    // reserved blocks, 3 in 128.
    const std::uint32_t b = m_dev_blocks - m_f, rb = b * 3 / 128;
    const Header header{b - rb, (m_mainarea_words * m_pages_per_blk) & 0xFFFF, rb};
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!LaneToBuild(lane, map, active)) continue;
        std::uint32_t lowest = m_top_block;
        if (!TopDownMap(lane, map, m_f, true, lowest)) {
            if (FailReservedOverrun(lane, lowest)) noneLeft = true;
            continue;
        }
        if (LaneDoesNotFit(lane, m_bad_blk_listed[lane], noneLeft)) continue;
        WritePages(lane, map, header);
    }
    GiveMap(map);
    return noneLeft;
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_f) return FlashFxBmpBase::BlockNumTranslate(logical, physical);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) physical[lane] = m_window[lane][logical];
}
