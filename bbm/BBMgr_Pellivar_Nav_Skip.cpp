#include "BBMgr_Pellivar_Nav_Skip.h"

#include "BBSchemeRegistry.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Pellivar_Nav_Skip";

BB_SCHEME_REGISTER(BBMgr_Pellivar_Nav_Skip, 48, 0x96, "Pellivar Navigation large blocks")

namespace {
// Special-mark codes (one per spare word).
constexpr unsigned short kNoMark = 0;
constexpr unsigned short kWholeWord = 1;
constexpr unsigned short kLowByte = 3;
constexpr unsigned short kEnd = 15;
// Spare word (= spare byte on an 8-bit bus) of the factory mark.
constexpr unsigned kMarkWord8Bit = 5;
}   // namespace

BBMgr_Pellivar_Nav_Skip::BBMgr_Pellivar_Nav_Skip(unsigned long dev_blocks, unsigned long img_blocks,
                                                 unsigned long pages_per_blk, unsigned long blk_bad_max,
                                                 unsigned long page_size, unsigned long spare_size,
                                                 FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                                 unsigned long die_start_addr, unsigned long die_img_start_addr,
                                                 unsigned long die_end_addr, unsigned long die_img_end_addr,
                                                 unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_NavSkipFamily(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                          dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                          dev_max_img_size, bb_mark_offset),
      m_pwSpecialBBmark(nullptr)
{
}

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
        m_pwSpecialBBmark = static_cast<unsigned short*>(
            SchemeHostAlloc(m_flashapi_p, kMarkEntries * sizeof(unsigned short), kSrc, __LINE__));
        for (unsigned i = 0; i < kMarkEntries; ++i) m_pwSpecialBBmark[i] = kNoMark;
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
