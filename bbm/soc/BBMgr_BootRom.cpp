#include "BBMgr_BootRom.h"

#include "BBSchemeRegistry.h"

BB_SCHEME_REGISTER(BBMgr_BootRom, 90, 0xE1, "Boot Rom")

void BBMgr_BootRom::ReadPoolSettings()
{
    ReadReservedCount(m_spec_func_RBA_size);
    unsigned long v = 0;
    if (m_flashapi_p->SettingValueGet("Reserved block direction", &v)) m_bCountDown = v == 1;
    // Without a start block the pool is the top N blocks of the N just read.
    m_dwPoolStart = m_dev_blocks - m_dwReservedBlocks;
    m_dwPoolTop = m_dev_blocks;
    if (m_flashapi_p->SettingValueGet(m_spec_func_RBA_start, &v)) {
        const std::uint64_t start = v;
        m_dwPoolStart = start > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(start);
        if (start + m_dwReservedBlocks < m_dev_blocks)
            m_dwPoolTop = static_cast<std::uint32_t>(start + m_dwReservedBlocks);
    }
    m_bEccUpdate = true;
    m_bForceFF = false;
}
