#include "BBMgr_Skip_PrivateArea.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_PrivateArea";

BB_SCHEME_REGISTER_UNIT(BBMgr_Skip_PRA, BBMgr_Skip_PrivateArea, 28, 0x6B, "Skip Bad Blocks within PrivateArea")

BBMgr_Skip_PRA::BBMgr_Skip_PRA(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                               unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                               FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                               unsigned long die_img_start_addr, unsigned long die_end_addr,
                               unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                               unsigned long bb_mark_offset)
    : SkipSchemeBase(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                     dev_max_img_size, bb_mark_offset),
      m_dwPrivateAreaBlocks(0)
{
}

BBMgr_Skip_PRA::~BBMgr_Skip_PRA() { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

void BBMgr_Skip_PRA::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_spare_size != 64)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Only Large page devices supportted by this BBM now");
    unsigned long blocks = 0;
    if (!m_flashapi_p->SettingValueGet("Blocks of Private Area", &blocks))
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Missed Special Feature 'Blocks of Private Area'");
    // Compared wide so a value beyond 32 bits is refused, not truncated.
    if (static_cast<std::uint64_t>(blocks) > static_cast<std::uint32_t>(m_dev_blocks - m_blk_bad_max))
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "the value of 'Blocks of Private Area' is over range!");
    m_dwPrivateAreaBlocks = static_cast<std::uint32_t>(blocks);
    dbgprintf("Blocks of Private Area=#%d\n", static_cast<int>(m_dwPrivateAreaBlocks));
}

void BBMgr_Skip_PRA::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_PRA::BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start)
{
    SkipTranslate(logical, physical, start);
}

std::uint32_t BBMgr_Skip_PRA::NumBlocksProgGet()
{
    return m_img_blocks < m_dwPrivateAreaBlocks ? m_img_blocks : m_dwPrivateAreaBlocks;
}

std::uint32_t BBMgr_Skip_PRA::NumBlocksReadGet() { return NumBlocksProgGet(); }
