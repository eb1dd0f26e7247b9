#include "BBMgr_RequiredGoodSkip.h"

#include "ExcErrorMsg.h"
#include "SpecialMark.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_RequiredGoodSkip";

BBMgr_RequiredGoodSkip::BBMgr_RequiredGoodSkip(const RequiredGoodStyle& style, unsigned long dev_blocks,
                                               unsigned long img_blocks, unsigned long pages_per_blk,
                                               unsigned long blk_bad_max, unsigned long page_size,
                                               unsigned long spare_size, FlashProgAPI* flashapi_p,
                                               unsigned char dev_word_bits, unsigned long die_start_addr,
                                               unsigned long die_img_start_addr, unsigned long die_end_addr,
                                               unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                                               unsigned long bb_mark_offset)
    : SkipSlotSchemeBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset),
      m_style(style),
      m_dwNeededGoodBlkStart(0),
      m_dwNeededGoodBlkNum(0),
      m_pwSpecialBBmark(nullptr),
      m_noSocketLeft(false)
{
}

BBMgr_RequiredGoodSkip::~BBMgr_RequiredGoodSkip()
{
    dbgprintf("%s: dtor\n", m_style.className);
    if (m_pwSpecialBBmark && m_flashapi_p) m_flashapi_p->MemFree(m_pwSpecialBBmark);
    m_pwSpecialBBmark = nullptr;
}

void BBMgr_RequiredGoodSkip::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_spare_size != kLargePageSpareWords)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Only Large page devices supportted by this BBM now");
    if (m_style.rangeFromSettings) {
        unsigned long value = 0;
        if (!m_flashapi_p->SettingValueGet(m_spec_func_needed_good_blk_start, &value))
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc,
                                         "Missed Special Feature 'Required good block area: Start block'");
        m_dwNeededGoodBlkStart = static_cast<std::uint32_t>(value);
        value = 0;
        if (!m_flashapi_p->SettingValueGet(m_spec_func_needed_good_blk_size, &value))
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc,
                                         "Missed Special Feature 'Required good block area: Number of blocks'");
        m_dwNeededGoodBlkNum = static_cast<std::uint32_t>(value);
    } else {
        m_dwNeededGoodBlkStart = m_style.fixedStart;
        m_dwNeededGoodBlkNum = m_style.fixedCount;
    }
    if (!m_pwSpecialBBmark) BuildMarkArray();
}

void BBMgr_RequiredGoodSkip::BuildMarkArray()
{
    using namespace specialmark;
    unsigned short* codes = Allocate(m_flashapi_p, m_spare_size);
    // Without host memory the scheme simply offers no array.
    if (!codes) return;
    m_pwSpecialBBmark = codes;
    if (m_dev_word_size == 1) {
        for (std::uint32_t k = 0; k < m_style.markWords8Count; ++k) codes[m_style.markWords8[k]] = m_style.markCode8;
    } else if (m_dev_word_size == 2) {
        codes[0] = kWholeWord;
    } else {
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "device data width specified niether 16 nor 8!?");
    }
    codes[m_spare_size - 1] = kEnd;
}

int BBMgr_RequiredGoodSkip::ReportBadBlock(unsigned short socket_mask, unsigned long block)
{
    if (!m_initialized) ExcErrorMsg(32, __LINE__, kSrc, "not intialized");
    const std::uint64_t end = static_cast<std::uint64_t>(m_dwNeededGoodBlkStart) + m_dwNeededGoodBlkNum;
    const bool required = m_dwNeededGoodBlkStart <= block && block < end;
    bool noneLeft = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const unsigned short lane = static_cast<unsigned short>(1u << i);
        if (!(socket_mask & lane)) continue;
        if (!required) {
            BadBlockMgr::ReportBadBlock(lane, block);
            continue;
        }
        dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%lu found within the block#%lu~#%lu is not allowed\n",
                  m_style.className, block, static_cast<unsigned long>(m_dwNeededGoodBlkStart),
                  static_cast<unsigned long>(end - 1));
        // The block's address with column 2048 in the page field.
        const std::uint64_t address = static_cast<std::uint64_t>(block) * 4096 + 2048;
        if (m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(lane), address, 0) == 0)
            noneLeft = true;
    }
    if (noneLeft) m_noSocketLeft = true;
    return noneLeft ? 1 : 0;
}

void BBMgr_RequiredGoodSkip::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    m_noSocketLeft = false;
}

bool BBMgr_RequiredGoodSkip::BadBlocksReadNotify()
{
    // A required-range failure may already have taken the last socket.
    const bool noneLeft = BadBlockMgr::BadBlocksReadNotify();
    return noneLeft || m_noSocketLeft;
}

bool BBMgr_RequiredGoodSkip::HasSpecialBBmark() { return false; }

unsigned short* BBMgr_RequiredGoodSkip::GetSpecialBBmark() { return m_pwSpecialBBmark; }
