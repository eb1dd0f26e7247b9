#include "BBMgr_Pellivar_Nav_Skip.h"

#include "BBSchemeRegistry.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Pellivar_Nav_Skip";

BB_SCHEME_REGISTER(BBMgr_Pellivar_Nav_Skip, 48, 0x96, "Pellivar Navigation large blocks")

namespace {
// Spare word (= spare byte on an 8-bit bus) of the factory mark.
constexpr unsigned kMarkWord8Bit = 5;
}   // namespace

BBMgr_Pellivar_Nav_Skip::~BBMgr_Pellivar_Nav_Skip()
{
    dbgprintf("BBMgr_Pellivar_Nav_Skip: dtor\n");
    SchemeHostFree(m_flashapi_p, m_pwSpecialBBmark);
}

void BBMgr_Pellivar_Nav_Skip::Initialize()
{
    if (!m_pwSpecialBBmark) {
        if (m_dev_word_size != 1 && m_dev_word_size != 2)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "device data width specified niether 16 nor 8!?");
        // Without the array the engine would look for the mark in the wrong
        // place and miss factory bad blocks: no memory ends the job.
        using namespace specialmark;
        m_pwSpecialBBmark = Allocate(m_flashapi_p, kMarkEntries);
        if (!m_pwSpecialBBmark) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "No enough memory allocated");
        m_pwSpecialBBmark[kMarkEntries - 1] = kEnd;
        if (m_dev_word_size == 1)
            m_pwSpecialBBmark[kMarkWord8Bit] = kLowByte;
        else
            m_pwSpecialBBmark[0] = kWholeWord;
    }
    BadBlockMgr::Initialize();
}

bool BBMgr_Pellivar_Nav_Skip::HasSpecialBBmark() { return m_pwSpecialBBmark != nullptr; }

unsigned short* BBMgr_Pellivar_Nav_Skip::GetSpecialBBmark() { return m_pwSpecialBBmark; }
