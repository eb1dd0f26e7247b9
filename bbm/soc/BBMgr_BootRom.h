// "Boot Rom": the 'NR' relocation rule with a pool of "RBA area: Number of
// blocks" (2 % of the device until read) placed by "RBA area: Start block"
// and walked down from its top or, with "Reserved block direction" other
// than 1, up from its start; the table page always carries the boot-ROM
// BCH parity (spare 32 ... 61, reversed). No force-FF option.
#pragma once
#include "MonahansRelocation.h"

class BBMgr_BootRom : public MonahansRelocation {
public:
    template <class... A>
    explicit BBMgr_BootRom(A... a)
        : MonahansRelocation(a..., "bbm\\BBMgr_BootRom", "BBMgr_BootRom")
    {
        m_dwReservedBlocks = m_dev_blocks * 2 / 100;
        m_dwPoolTop = m_dev_blocks;
        m_dwPoolStart = m_dev_blocks - m_dwReservedBlocks;
        m_bCountDown = true;
        m_bWidthIsError = true;
        m_dwCodeMainMin = 4 * kSectorBytes;   // the parity covers 2080 bytes of the page
    }

    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructScheme<BBMgr_BootRom>(params); }

protected:
    void ReadPoolSettings() override;
    void WriteTableCode(unsigned char* page) override { WriteBootRomParity(page, false); }
};
