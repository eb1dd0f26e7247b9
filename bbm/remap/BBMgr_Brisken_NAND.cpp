#include "BBMgr_Brisken_NAND.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "BBSchemeRegistry.h"
#include "BootTablePage.h"
#include "Hamming3Byte.h"
#include "PageBytes.h"
#include "ReserveArea.h"
#include "SchemeHostMem.h"
#include "SpecialMark.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_Brisken_NAND";

BB_SCHEME_REGISTER(BBMgr_Brisken_NAND, 60, 0xAE, "Brisken NAND")

namespace {

// Tags of the table blocks by d (1..5), in the last four spare bytes of
// their page 0: BBM1, BBM0, BBT1, BBT0, NFI.
constexpr const char* kTags[BBMgr_Brisken_NAND::kTableBlocks] = {"m1Bb", "bB0m", "t1Bb", "bB0t", "fN0i"};
constexpr std::uint32_t kTableFlagByte = 1;   // spare byte 1 of page 0: 0

// Sector codes in the spare area: 3 bytes per 512-byte sector from spare
// byte 40 (8-bit); a 16-bit bus takes sectors in pairs, 6 bytes each:
//   +0 e1  +1 e0  +2 f0  +3 e2  +4 f2  +5 f1   (e: sector 2j, f: 2j + 1)
constexpr std::uint32_t kCodeSpareOffset = 40;
constexpr std::uint32_t kSector = codes::kHamming3ByteSector;

constexpr std::uint32_t kBbmEntryBytes = 2;
constexpr std::uint32_t kBbmNone = 0xFFFF;
constexpr std::uint32_t kMaxBlocks = 8192;   // the map of one block

constexpr std::size_t kMarkEntries = 64;
constexpr std::uint32_t kMarkEnd = 63;
constexpr std::uint32_t kMarkSmallPageWord = 5;

}  // namespace

BBMgr_Brisken_NAND::BBMgr_Brisken_NAND(unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk,
                                       unsigned long blk_bad_max, unsigned long page_size, unsigned long spare_size,
                                       FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                       unsigned long die_start_addr, unsigned long die_img_start_addr,
                                       unsigned long die_end_addr, unsigned long die_img_end_addr,
                                       unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_word_bits,
                  die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size,
                  bb_mark_offset),
      m_top_user_blk(m_dev_blocks - m_blk_bad_max - 1)
{
}

BBMgr_Brisken_NAND::~BBMgr_Brisken_NAND()
{
    delete[] m_blank_page;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        delete[] m_bbt[lane];
        delete[] m_bbm[lane];
    }
    SchemeHostFree(m_flashapi_p, m_special_bbmark);
}

void BBMgr_Brisken_NAND::Initialize()
{
    BadBlockMgr::Initialize();
    const std::uint32_t main = m_mainarea_sz_bytes;
    m_bbt_pages = (m_dev_blocks + 4 * main - 1) / (4 * main);
    // Rounded up, so the last blocks' entries have a page; then the extra
    // page the device software expects on large pages.
    m_bbm_pages = (kBbmEntryBytes * m_dev_blocks + main - 1) / main;
    if (m_bbm_pages < 1024 && m_mainarea_words > 512) ++m_bbm_pages;

    if (!m_blank_page) {
        m_blank_page = new (std::nothrow) unsigned char[m_page_sz_bytes];
        if (!m_blank_page) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Unable to allocate Blank Page memory");
        std::memset(m_blank_page, 0xFF, m_page_sz_bytes);
    }
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!m_bbm[lane]) m_bbm[lane] = new (std::nothrow) unsigned char[std::size_t{m_bbm_pages} * m_page_sz_bytes];
        if (!m_bbm[lane]) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Unable to allocate BBM table memory");
        if (!m_bbt[lane]) m_bbt[lane] = new (std::nothrow) unsigned char[std::size_t{m_bbt_pages} * m_page_sz_bytes];
        if (!m_bbt[lane]) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Unable to allocate BBT table memory");
    }
    if (m_dev_blocks < m_img_blocks) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Image blks exceed device blks");
    // The table blocks are logical B - 5 .. B - 1 with B = I - M, the user
    // blocks below them: at least one of those.
    if (m_img_blocks <= m_blk_bad_max + kTableBlocks)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Image blks too few for the table blocks");
    if (!m_special_bbmark) BuildMarkArray();
}

void BBMgr_Brisken_NAND::BuildMarkArray()
{
    using namespace specialmark;
    unsigned short* codes = Allocate(m_flashapi_p, kMarkEntries);
    if (!codes) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "No enough memory allocated");
    m_special_bbmark = codes;
    codes[kMarkEnd] = kEnd;
    unsigned long valid = 0, offset = 0, masks = 0;
    m_flashapi_p->SettingValueGet("Special BB Mark Valid", &valid);
    m_flashapi_p->SettingValueGet("Bad Block Marker Offset", &offset);
    m_flashapi_p->SettingValueGet("Bad Block Mark Masks", &masks);
    // The named word must lie before the end code.
    if (valid && offset >= kMarkEnd)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Unexpected setting for Bad Block Marker Offset");

    if (m_dev_word_size == 1) {
        codes[0] = kLowByte;
        if (m_mainarea_words == 512) codes[kMarkSmallPageWord] = kLowByte;
        if (valid) codes[offset] = kLowByte;
    } else if (m_dev_word_size == 2) {
        codes[0] = kWholeWord;
        if (m_mainarea_words == 256) codes[kMarkSmallPageWord] = kWholeWord;
        if (valid) {
            codes[offset] = kWholeWord;
            const unsigned short code = masks == 1 ? kLowByte : masks == 2 ? kHighByte : kWholeWord;
            for (std::uint32_t w : {0u, kMarkSmallPageWord, static_cast<std::uint32_t>(offset)})
                if (codes[w] == kWholeWord) codes[w] = code;
        }
    } else {
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "device data width specified niether 16 nor 8!?");
    }
}

std::uint32_t BBMgr_Brisken_NAND::NumBlocksProgGet()
{
    const std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_img_blocks < room ? m_img_blocks : room;
}

std::uint32_t BBMgr_Brisken_NAND::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Brisken_NAND::BadBlocksReadNotify()
{
    bool noneLeft = BadBlockMgr::BadBlocksReadNotify();
    if (!noneLeft) {
        const std::uint32_t b = TableEnd();
        for (std::uint32_t k = b - kTableBlocks; k < b; ++k) m_flashapi_p->BlockSelectSet(1, k, 1);
        // Image blocks past the tables have no place on the device.
        for (std::uint32_t k = b; k < NumBlocksProgGet(); ++k) m_flashapi_p->BlockSelectSet(1, k, 0);
        for (std::uint32_t k = m_dev_blocks - m_blk_bad_max; k < m_dev_blocks; ++k) {
            m_flashapi_p->BlockSelectSet(0, k, 1);
            m_flashapi_p->BlockSelectSet(1, k, 0);
        }
        noneLeft = MapTableGenerate();
    }
    m_flashapi_p->BlockSelectCommit();
    return noneLeft;
}

bool BBMgr_Brisken_NAND::MapTableGenerate()
{
    if (m_dev_blocks > kMaxBlocks) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "BBM table is larger than one block");
    bool noneLeft = false;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::memset(m_bbm[lane], 0xFF, std::size_t{m_bbm_pages} * m_page_sz_bytes);
        std::memset(m_bbt[lane], 0xFF, std::size_t{m_bbt_pages} * m_page_sz_bytes);
        BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        const std::uint32_t listed = list ? ListedInList(lane) : 0;
        // Replacements must stay below the lowest table block.
        const std::uint32_t lowestTable = boottable::GoodBlockFromTop(list, listed, m_dev_blocks, kTableBlocks);
        for (std::uint32_t j = 0; j < listed; ++j) {
            const std::uint32_t b = list[j].bad_blk;
            UPDATE_BBT(b, m_bbt[lane]);
            if (b + 5 > m_top_user_blk) continue;
            const std::uint32_t r = FindReplacement(b, j, lane);
            if (r >= lowestTable) {
                if (active & (1u << lane)) {
                    char text[64];
                    std::snprintf(text, sizeof text, "No replacement left for block %lu on Skt%lu",
                                  static_cast<unsigned long>(b), SocketNumChange(static_cast<unsigned long>(lane) + 1));
                    if (ReportLane(lane, text)) noneLeft = true;
                }
                break;
            }
            list[j].repl_blk = r;
            UPDATE_BBM(b, m_bbm[lane], r);
        }
    }
    return noneLeft;
}

std::uint32_t BBMgr_Brisken_NAND::FindReplacement(std::uint32_t, std::uint32_t index, int lane)
{
    ReserveWalk walk(m_bad_blk_list[lane], ListedInList(lane), m_top_user_blk - 4, ReserveWalk::Up);
    std::int64_t r = 0;
    for (std::uint32_t k = 0; k <= index; ++k) r = walk.Next();
    return static_cast<std::uint32_t>(r);
}

void BBMgr_Brisken_NAND::UPDATE_BBT(std::uint32_t block, unsigned char* table)
{
    const std::uint32_t main = m_mainarea_sz_bytes;
    const std::uint32_t page = block / (4 * main);
    if (page >= m_bbt_pages) m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Bad BBT table");
    unsigned char* at = table + std::size_t{page} * m_page_sz_bytes + (block / 4) % main;
    if (m_dev_word_size == 1) {
        *at &= static_cast<unsigned char>(~(3u << (2 * (block % 4))));
    } else {
        // One 16-bit device word (high byte first in the page) holds 8 cells.
        at = table + std::size_t{page} * m_page_sz_bytes + (((block / 4) % main) & ~1u);
        PutBe16(at, GetBe16(at) & ~(3u << (2 * (block % 8))));
    }
}

void BBMgr_Brisken_NAND::UPDATE_BBM(std::uint32_t block, unsigned char* table, std::uint32_t replacement)
{
    const std::uint32_t main = m_mainarea_sz_bytes;
    const std::uint32_t page = block / (main / kBbmEntryBytes);
    if (page >= m_bbm_pages) return;   // the page count covers every block
    unsigned char* at = table + std::size_t{page} * m_page_sz_bytes + (kBbmEntryBytes * block) % main;
    const std::uint32_t entry = replacement - (m_top_user_blk - 4);
    if (m_dev_word_size == 1)
        PutLe16(at, entry);
    else
        PutBe16(at, entry);
}

void BBMgr_Brisken_NAND::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    const std::uint32_t b = TableEnd();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        const std::uint32_t listed = list ? ListedInList(lane) : 0;
        if (logical + kTableBlocks < b) {
            std::uint32_t r = 0;
            const bool replaced = ListedReplacement(list, listed, logical, &r) && r != 0;
            physical[lane] = replaced ? r : logical;
        } else if (logical < b) {
            const std::uint32_t d = static_cast<std::uint32_t>(b - logical);
            physical[lane] = boottable::GoodBlockFromTop(list, listed, m_dev_blocks, kTableBlocks + 1 - d);
        } else {
            // Switched out of programming: at their own number for erasure.
            physical[lane] = logical;
        }
    }
}

int BBMgr_Brisken_NAND::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                    ImagePageInfo& window)
{
    const std::uint32_t b = TableEnd();
    if (block + kTableBlocks < b || block >= b) return BadBlockMgr::PageDataGet(block, page, mode, data, window);
    const std::uint32_t d = static_cast<std::uint32_t>(b - block);
    mode = DATA_MODE_PER_SOCKET;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const bool map = d <= 2;
        const std::uint32_t pages = map ? m_bbm_pages : m_bbt_pages;
        unsigned char* p = m_blank_page;
        if (page < pages) {
            p = (map ? m_bbm[lane] : m_bbt[lane]) + page * m_page_sz_bytes;
            SectorCodes(p);
        }
        if (page == 0) InsertTableMarker(p, d);
        data[lane] = p;
    }
    return 0;
}

void BBMgr_Brisken_NAND::SectorCodes(unsigned char* page)
{
    unsigned char* spare = page + m_mainarea_sz_bytes;
    const std::uint32_t sectors = m_mainarea_sz_bytes / kSector;
    // Codes that would lie past the spare area are not written (a small
    // page's 16 spare bytes end before byte 40).
    auto put = [&](std::uint32_t at, unsigned char v) {
        if (at < m_spare_sz_bytes) spare[at] = v;
    };
    if (m_dev_word_size == 1) {
        for (std::uint32_t s = 0; s < sectors; ++s) {
            unsigned char c[3];
            ECC_Hamming_3BYTE(page + s * kSector, c, 1);
            for (std::uint32_t k = 0; k < 3; ++k) put(kCodeSpareOffset + 3 * s + k, c[k]);
        }
        return;
    }
    for (std::uint32_t j = 0; 2 * j < sectors; ++j) {
        unsigned char e[3], f[3];
        ECC_Hamming_3BYTE(page + 2 * j * kSector, e, 2);
        const std::uint32_t at = kCodeSpareOffset + 6 * j;
        put(at + 0, e[1]);
        put(at + 1, e[0]);
        put(at + 3, e[2]);
        if (2 * j + 1 >= sectors) break;
        ECC_Hamming_3BYTE(page + (2 * j + 1) * kSector, f, 2);
        put(at + 2, f[0]);
        put(at + 4, f[2]);
        put(at + 5, f[1]);
    }
}

void BBMgr_Brisken_NAND::InsertTableMarker(unsigned char* page, std::uint32_t d)
{
    unsigned char* spare = page + m_mainarea_sz_bytes;
    spare[kTableFlagByte] = 0;
    std::memcpy(spare + m_spare_sz_bytes - m_tag_len, kTags[d - 1], m_tag_len);
}

void BBMgr_Brisken_NAND::ECC_Hamming_3BYTE(const unsigned char* data, unsigned char* code, unsigned char width)
{
    codes::ECC_Hamming_3BYTE(data, code, width);
}

bool BBMgr_Brisken_NAND::HasSpecialBBmark() { return true; }

unsigned short* BBMgr_Brisken_NAND::GetSpecialBBmark() { return m_special_bbmark; }
