#include "BBMgr_None.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_None";

BB_SCHEME_REGISTER(BBMgr_None, 1, 0x0, "None")

BBMgr_None::BBMgr_None(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                       unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                       FlashProgAPI* flashapi_p, unsigned char dev_word_bits, unsigned long die_start_addr,
                       unsigned long die_img_start_addr, unsigned long die_end_addr,
                       unsigned long die_img_end_addr, unsigned long dev_max_img_size,
                       unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset)
{
    // Large-page parts whose factory mark sits at spare word 48 rather than
    // where the engine looks by default.
    unsigned long value = 0;
    if (m_flashapi_p && m_flashapi_p->SettingValueGet("Bad Block Marker Offset", &value) && value == 1) {
        if (m_page_size != 2048)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Invalid setting for \"BB Marker Offset\"");
        m_bad_blk_mark_offset = 48;
    }
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) physical[i] = logical;
}

std::uint32_t BBMgr_None::NumBlocksProgGet() { return m_img_blocks < m_dev_blocks ? m_img_blocks : m_dev_blocks; }

std::uint32_t BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_None::BadBlocksReadNotify() { return false; }
