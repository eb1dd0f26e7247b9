#include "BBMgr_UDX_KITV5C.h"

#include <cstdio>

#include "BBSchemeRegistry.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_UDX_KITV5C";

BB_SCHEME_REGISTER(BBMgr_UDX_KITV5C, 61, 0x92, "UDX File System for KITV5C")

namespace {
constexpr std::uint32_t kMbbsBlock = 0;
constexpr std::uint32_t kIfbsBlock = 1;
}  // namespace

BBMgr_UDX_KITV5C::~BBMgr_UDX_KITV5C()
{
    dbgprintf("BBMgr_UDX_KITV5C:\tdtor\n");
    SchemeHostFree(m_flashapi_p, m_special_bbmark);
}

void BBMgr_UDX_KITV5C::Initialize()
{
    SkipSchemeBase::Initialize();
    if (m_special_bbmark) return;
    m_special_bbmark = specialmark::Allocate(m_flashapi_p, kMarkArrayBytes / sizeof(unsigned short));
    // Without the array the engine keeps to its own mark position.
    if (!m_special_bbmark) return;
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "device\tdata width specified niether 16\tnor\t8!?");
    static_assert(sizeof kMarkCodes <= kMarkArrayBytes, "the codes fit the array");
    for (std::size_t i = 0; i < sizeof kMarkCodes / sizeof kMarkCodes[0]; ++i) m_special_bbmark[i] = kMarkCodes[i];
}

bool BBMgr_UDX_KITV5C::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool noneLeft = false;
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) {
        const std::uint32_t listed = ListedInList(i);
        for (std::uint32_t k = 0; k < listed; ++k) {
            const std::uint32_t b = m_bad_blk_list[i][k].bad_blk;
            const char* fmt = b == kMbbsBlock ? "\tMBBS block of DUT%d\tis bad\n"
                              : b == kIfbsBlock ? "\tIFBS block of DUT%d\tis bad\n"
                                                : nullptr;
            if (!fmt) continue;
            char text[48];
            std::snprintf(text, sizeof text, fmt, i + 1);
            m_flashapi_p->EvtLogPost(text);
            if (m_flashapi_p->DutFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<unsigned char>(1u << i), 0, 0) ==
                0)
                noneLeft = true;
        }
    }
    return noneLeft;
}

bool BBMgr_UDX_KITV5C::HasSpecialBBmark() { return m_special_bbmark != nullptr; }

unsigned short* BBMgr_UDX_KITV5C::GetSpecialBBmark() { return m_special_bbmark; }
