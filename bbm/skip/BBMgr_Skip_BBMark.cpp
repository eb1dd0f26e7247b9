#include "BBMgr_Skip_BBMark.h"

#include "BBSchemeRegistry.h"
#include "SpecialMark.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_BBMark";

BB_SCHEME_REGISTER(BBMgr_Skip_BBMark, 10, 0x3C, "Skip with Specail Bad Block Mark")

namespace {
// Spare words that always carry the mark.
constexpr std::uint32_t kFixedMarkWords[] = {0, 5};
}  // namespace

BBMgr_Skip_BBMark::~BBMgr_Skip_BBMark()
{
    dbgprintf("BBMgr_Skip_BBMark: dtor\n");
    // The array is the host's; give it back with the object.
    if (m_special_bbmark && m_flashapi_p) m_flashapi_p->MemFree(m_special_bbmark);
    m_special_bbmark = nullptr;
}

void BBMgr_Skip_BBMark::Initialize()
{
    BadBlockMgr::Initialize();
    if (!m_special_bbmark) BuildMarkArray();
}

void BBMgr_Skip_BBMark::BuildMarkArray()
{
    using namespace specialmark;
    unsigned short* codes = Allocate(m_flashapi_p, kMarkWords);
    if (!codes) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "No enough memory allocated");
    m_special_bbmark = codes;
    codes[kEndWord] = kEnd;

    unsigned long m = 0;
    SFValueGetPrivate("Bad Block Marker Offset", &m, __LINE__, kSrc);
    // The setting names a spare word: it must lie before the end code and
    // inside the spare area, or the engine would test a word that is not there.
    if (m >= kEndWord || m >= m_spare_size)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Unexpected setting for Bad Block Marker Offset");
    unsigned long masks = 0;
    m_flashapi_p->SettingValueGet("Bad Block Mark Masks", &masks);

    if (m_dev_word_size == 1) {
        for (std::uint32_t w = 1; w <= 4; ++w) codes[w] = kNoMark;
        for (std::uint32_t w : kFixedMarkWords) codes[w] = kLowByte;
        codes[m] = kLowByte;
    } else if (m_dev_word_size == 2) {
        static const unsigned short kByMask[] = {kWholeWord, kLowByte, kHighByte};
        if (masks < 3) {
            for (std::uint32_t w : kFixedMarkWords) codes[w] = kByMask[masks];
            codes[m] = kByMask[masks];
        }
        // Words 1 to 4 never carry the mark on a 16-bit bus, even when the
        // setting names one of them.
        for (std::uint32_t w = 1; w <= 4; ++w) codes[w] = kNoMark;
    } else {
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "device data width specified niether 16 nor 8!?");
    }
    codes[kEndWord] = kEnd;
}

bool BBMgr_Skip_BBMark::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_Skip_BBMark::GetSpecialBBmark() { return m_special_bbmark; }
