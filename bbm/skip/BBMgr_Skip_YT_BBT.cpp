#include "BBMgr_Skip_YT_BBT.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "LM_Phapi.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_YT_BBT";

BB_SCHEME_REGISTER_UNIT(BBMgr_YT_BBT, BBMgr_Skip_YT_BBT, 91, 0xE3, "Skip_YT_BBT")

namespace {
// Logical blocks of the two table copies, counted from the device's top.
constexpr std::uint32_t kBbt0FromTop = 1;
constexpr std::uint32_t kBbt1FromTop = 2;
constexpr std::uint32_t kMainWords = 2048;
constexpr std::uint32_t kMarkOffset = 48;
}  // namespace

BBMgr_YT_BBT::BBMgr_YT_BBT(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                           unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                           FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                           unsigned long die_img_start_addr, unsigned long die_end_addr,
                           unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                           unsigned long bb_mark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                 dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                 dev_max_img_size, bb_mark_offset),
      m_dwBlockMap{},
      m_trans{},
      m_work_space(nullptr),
      m_layout{m_page_size * m_dev_word_size, m_spare_size * m_dev_word_size}
{
    if (m_page_size != kMainWords || !m_layout.Fits())
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Not supported NAND GEOMETRY ");
    m_bad_blk_mark_offset = kMarkOffset;
}

BBMgr_YT_BBT::~BBMgr_YT_BBT()
{
    dbgprintf("BBMgr_YT_BBT: dtor\n");
    for (auto& map : m_dwBlockMap) SchemeHostFree(m_flashapi_p, map);
}

std::uint8_t* BBMgr_YT_BBT::LaneArea(int lane) const
{
    return m_work_space ? m_work_space + static_cast<std::uint64_t>(lane) * m_layout.LaneBytes() : nullptr;
}

void BBMgr_YT_BBT::Initialize()
{
    BBMgr_Skip::Initialize();
    // No block is mapped until the first detection.
    for (auto& map : m_dwBlockMap)
        if (!map)
            map = SchemeHostAllocFilled<std::uint32_t>(m_flashapi_p, static_cast<std::size_t>(m_dev_blocks) * 4, 0xFF,
                                                       kSrc, __LINE__);
    if (m_dev_blocks >= kBbt1FromTop) {
        m_flashapi_p->BlockSelectSet(1, m_dev_blocks - kBbt0FromTop, 1);
        m_flashapi_p->BlockSelectSet(1, m_dev_blocks - kBbt1FromTop, 1);
        m_flashapi_p->BlockSelectCommit();
    }
    unsigned char* ws = nullptr;
    const unsigned long size = m_flashapi_p->WorkSpaceGet(&ws);
    // Four pages per socket, of the part's real page size.
    if (!ws || size < m_layout.WorkSpaceBytes(MAX_SOCKET_NUM))
        m_flashapi_p->ExceptionThrow(545, __LINE__, kSrc, "Work Space not large enough, check Database !!!");
    m_work_space = ws;
}

void BBMgr_YT_BBT::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        physical[i] = m_dwBlockMap[i] ? m_dwBlockMap[i][logical] : ytbbt::kNoBlock;
}

std::uint32_t BBMgr_YT_BBT::NumBlocksProgGet() { return m_dev_blocks; }

std::uint32_t BBMgr_YT_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

int BBMgr_YT_BBT::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                              ImagePageInfo& window)
{
    const bool bbt0 = m_dev_blocks >= kBbt0FromTop && block == m_dev_blocks - kBbt0FromTop;
    const bool bbt1 = m_dev_blocks >= kBbt1FromTop && block == m_dev_blocks - kBbt1FromTop;
    if ((bbt0 || bbt1) && page < 2 && m_work_space) {
        mode = DATA_MODE_PER_SOCKET;
        const std::uint32_t first = bbt0 ? 0 : 2;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i)
            data[i] = ytbbt::LanePage(LaneArea(i), m_layout, first + static_cast<std::uint32_t>(page));
        return 0;
    }
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // A logical block no socket holds gets no data: the engine would form
    // a row address from the "no block" value and write somewhere else.
    bool mapped = false;
    for (int i = 0; i < MAX_SOCKET_NUM && block < m_dev_blocks; ++i)
        if (m_dwBlockMap[i] && m_dwBlockMap[i][block] != ytbbt::kNoBlock) mapped = true;
    if (!mapped) {
        mode = DATA_MODE_PER_SOCKET;
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) data[i] = nullptr;
    }
    return rc;
}

void BBMgr_YT_BBT::NewDevicesNotify()
{
    BBMgr_Skip::NewDevicesNotify();
    for (int i = 0; i < MAX_SOCKET_NUM && m_work_space; ++i) ytbbt::ResetLane(LaneArea(i), m_layout);
}

bool BBMgr_YT_BBT::FailLane(int lane)
{
    char text[96];
    std::snprintf(text, sizeof text, "Not enough good blocks for the bad block tables on Skt%d",
                  static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
    return ReportLane(lane, text);
}

bool BBMgr_YT_BBT::BadBlocksReadNotify()
{
    if (BBMgr_Skip::BadBlocksReadNotify()) return true;
    for (auto* map : m_dwBlockMap)
        if (map) std::memset(map, 0xFF, static_cast<std::size_t>(m_dev_blocks) * 4);
    if (!m_dwBlockMap[0] || !m_dwBlockMap[1] || !m_dwBlockMap[2] || !m_dwBlockMap[3] || !m_work_space ||
        m_dev_blocks < kBbt1FromTop)
        return false;

    // Upward skip for the data blocks.
    const std::uint32_t upTop = m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
    for (std::uint32_t k = 0; k < upTop; ++k) {
        BBMgr_Skip::BlockNumTranslate(k, m_trans, 0);
        for (int i = 0; i < MAX_SOCKET_NUM; ++i) m_dwBlockMap[i][k] = static_cast<std::uint32_t>(m_trans[i]);
    }
    // The tables on the highest good blocks; these entries win over the
    // upward ones when the bad-block maximum is below 2.
    const std::uint32_t j0 = m_dev_blocks - kBbt0FromTop;
    const std::uint32_t j1 = m_dev_blocks - kBbt1FromTop;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        m_dwBlockMap[i][j0] = ytbbt::DownwardSkip(m_bad_blk_list[i], ListedInList(i), j0, m_dev_blocks);
        m_dwBlockMap[i][j1] = ytbbt::DownwardSkip(m_bad_blk_list[i], ListedInList(i), j1, m_dev_blocks);
    }

    // With nearly the maximum of bad blocks the upward skip reaches the
    // table blocks: such a socket is failed rather than given two logical
    // blocks on one physical block.
    const unsigned active = theLM_Phapi.ActiveDUTMaskGet();
    const std::uint32_t dataEnd = upTop < j1 ? upTop : j1;
    bool noneLeft = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        std::uint32_t* map = m_dwBlockMap[i];
        const std::uint32_t bbt1 = map[j1];
        const bool clash = bbt1 == ytbbt::kNoBlock || map[j0] == ytbbt::kNoBlock ||
                           (dataEnd > 0 && map[dataEnd - 1] >= bbt1);
        if (!clash) {
            ytbbt::BuildLane(LaneArea(i), m_layout, m_bad_blk_list[i], ListedInList(i));
            continue;
        }
        std::memset(map, 0xFF, static_cast<std::size_t>(m_dev_blocks) * 4);
        ytbbt::ResetLane(LaneArea(i), m_layout);
        if ((active & (1u << i)) && FailLane(i)) noneLeft = true;
    }
    return noneLeft;
}

void BBMgr_YT_BBT::NAND_m_Ecc1Calculate(unsigned long* data, unsigned long* code, unsigned long nBytes)
{
    ytbbt::UnitCodes(reinterpret_cast<const std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(code),
                     static_cast<std::uint32_t>(nBytes));
}
