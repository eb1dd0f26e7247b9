#include "BBMgr_Skip_BBMark.h"


#include "BBSchemeRegistry.h"
#include "SkipLanes.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Skip_BBMark";

BB_SCHEME_REGISTER(BBMgr_Skip_BBMark, 10, 0x3C, "Skip with Specail Bad Block Mark")

namespace {
// Special-mark codes.
constexpr unsigned short kNoMark = 0;
constexpr unsigned short kWholeWord = 1;
constexpr unsigned short kLowByte = 3;
constexpr unsigned short kHighByte = 5;
constexpr unsigned short kEnd = 15;
// Spare words that always carry the mark.
constexpr std::uint32_t kFixedMarkWords[] = {0, 5};
}  // namespace

BBMgr_Skip_BBMark::BBMgr_Skip_BBMark(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                     unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                     FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                     unsigned long die_start_addr, unsigned long die_img_start_addr,
                                     unsigned long die_end_addr, unsigned long die_img_end_addr,
                                     unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset),
      m_special_bbmark(nullptr)
{
}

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
    unsigned short* codes = static_cast<unsigned short*>(m_flashapi_p->MemAlloc(kMarkWords * sizeof(unsigned short)));
    if (!codes) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "No enough memory allocated");
    m_special_bbmark = codes;
    for (std::uint32_t w = 0; w < kMarkWords; ++w) codes[w] = kNoMark;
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

void BBMgr_Skip_BBMark::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    BlockNumTranslate(logical, physical, 0);
}

void BBMgr_Skip_BBMark::BlockNumTranslate(unsigned long logical, unsigned long* physical, unsigned long start)
{
    std::uint32_t listed[MAX_SOCKET_NUM];
    for (int i = 0; i < MAX_SOCKET_NUM; ++i) listed[i] = ListedInList(i);
    if (!SkipRuleAllLanes(m_bad_blk_list, listed, logical, start, m_dev_blocks, physical))
        m_flashapi_p->ExceptionThrow(40, __LINE__, kSrc, nullptr);
}

std::uint32_t BBMgr_Skip_BBMark::NumBlocksProgGet()
{
    const std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t BBMgr_Skip_BBMark::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_BBMark::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_Skip_BBMark::GetSpecialBBmark() { return m_special_bbmark; }
