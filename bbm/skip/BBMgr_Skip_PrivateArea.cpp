#include "BBMgr_Skip_PrivateArea.h"

#include "BBSchemeRegistry.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_PrivateArea";

BB_SCHEME_REGISTER_UNIT(BBMgr_Skip_PRA, BBMgr_Skip_PrivateArea, 28, 0x6B, "Skip Bad Blocks within PrivateArea")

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

std::uint32_t BBMgr_Skip_PRA::NumBlocksProgGet()
{
    return m_img_blocks < m_dwPrivateAreaBlocks ? m_img_blocks : m_dwPrivateAreaBlocks;
}
