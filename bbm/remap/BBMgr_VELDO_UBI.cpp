#include "BBMgr_VELDO_UBI.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "BrcmBch4.h"
#include "Crc.h"
#include "PageBytes.h"
#include "ReserveArea.h"
#include "SchemeHostMem.h"
#include "SkipRule.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_VELDO_UBI";

BB_SCHEME_REGISTER_UNIT(BBMgr_VELDOUBI, BBMgr_VELDO_UBI, 114, 0xFA, "VELDO UBI Style")

namespace {

// The UBI erase-counter header in UBI (big-endian) byte order.
constexpr std::uint32_t kUbiMagic = 0x55424923;   // "UBI#"
constexpr std::uint32_t kUbiVersionOffset = 4;
constexpr std::uint32_t kUbiVidOffsetOffset = 16;
constexpr std::uint32_t kUbiDataOffsetOffset = 20;
constexpr std::uint32_t kUbiVidHdrOffset = 0x800;
constexpr std::uint32_t kUbiDataOffset = 0x1000;

}  // namespace

BBMgr_VELDOUBI::~BBMgr_VELDOUBI()
{
    for (auto& m : m_dwBlockMap) SchemeHostFree(m_flashapi_p, m);
    for (auto& p : m_hdr_page) SchemeHostFree(m_flashapi_p, p);
    SchemeHostFree(m_flashapi_p, m_ff_page);
    dbgprintf("BBMgr_VELDOUBI: dtor\n");
}

void BBMgr_VELDOUBI::ReadTable()
{
    std::uint8_t head[kHeaderReadBytes];
    unsigned char* at = head;
    if (m_flashapi_p->ImageDataGet(0, &at, kHeaderReadBytes) < kHeaderReadBytes)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Image Error: partition table not readable.");
    if (at != head) std::memcpy(head, at, kHeaderReadBytes);
    // A 16-bit host delivers the table in byte-swapped words.
    if (m_dev_word_size == 2) BBMgr_SwapEndian(head, kHeaderReadBytes, nullptr, 16);
    m_num_partitions = GetLe32(head + kCountOffset);
    dbgprintf("m_num_partitions = %d\n", static_cast<int>(m_num_partitions));
    for (std::uint32_t i = 0; i < kMaxPartitions; ++i) {
        const std::uint8_t* e = head + kTableOffset + kEntryBytes * i;
        Partition& p = m_part[i];
        p = {GetLe32(e), GetLe32(e + 4), GetLe32(e + 8), GetLe32(e + 12), head[kFlagsOffset + i] == 1, 0, 0};
        dbgprintf("ubi: %d, LStart = %d, LSize = %d, PStart = %d, PSize = %d\n", p.ubi ? 1 : 0,
                  static_cast<int>(p.lstart), static_cast<int>(p.lsize), static_cast<int>(p.pstart),
                  static_cast<int>(p.psize));
    }
}

// Every table the map cannot hold exactly is refused before anything is
// laid out: partitions must follow one another in the image and stay apart
// on the device, and image and blank blocks must fit the image.
void BBMgr_VELDOUBI::CheckTable()
{
    char text[120];
    auto fail = [&](const char* fmt, unsigned long a, unsigned long b = 0) {
        std::snprintf(text, sizeof text, fmt, a, b);
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, text);
    };
    if (m_num_partitions == 0)
        m_flashapi_p->ExceptionThrow(553, __LINE__, kSrc, "Image Error: Number of Partitions set to 0.");
    if (m_num_partitions > kMaxPartitions)
        fail("Image Error: Number of Partitions %lu exceeds %lu.", m_num_partitions, kMaxPartitions);

    m_used = 0;
    while (m_used < m_num_partitions && m_part[m_used].lsize != 0) ++m_used;
    for (std::uint32_t i = m_used; i < m_num_partitions; ++i)
        if (m_part[i].lsize != 0) fail("Image Error: Partition %lu follows an empty partition.", i);

    std::uint64_t next = 0;   // image blocks so far, after the header block
    for (std::uint32_t i = 0; i < m_used; ++i) {
        const Partition& p = m_part[i];
        if (p.lstart != next) {
            if (i == 0) fail("Image Error: Partition %lu does not start at image block 0.", i);
            fail("Image Error: Partition %lu does not follow partition %lu in the image.", i, i - 1);
        }
        if (p.lsize > p.psize) fail("Image Error: Partition %lu holds more blocks than its extent.", i);
        if (static_cast<std::uint64_t>(p.pstart) + p.psize > m_dev_blocks)
            fail("Image Error: Partition %lu extends past the device.", i);
        for (std::uint32_t j = 0; j < i; ++j) {
            const Partition& q = m_part[j];
            if (p.pstart < static_cast<std::uint64_t>(q.pstart) + q.psize &&
                q.pstart < static_cast<std::uint64_t>(p.pstart) + p.psize)
                fail("Image Error: Partition %lu overlaps partition %lu on the device.", i, j);
        }
        next += p.lsize;
        if (1 + next > m_img_blocks) fail("Image Error: Partition %lu extends past the image.", i);
    }
    std::uint64_t blanks = 1 + next;
    for (std::uint32_t i = 0; i < m_used; ++i) {
        if (!m_part[i].ubi) continue;
        blanks += m_part[i].psize - m_part[i].lsize;
        if (blanks > m_img_blocks) fail("Image Error: Blank blocks of partition %lu extend past the image.", i);
    }
}

void BBMgr_VELDOUBI::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    dbgprintf("BBMgr_VELDOUBI::Initialize\n");
    BadBlockMgr::Initialize();
    m_blankSet = false;
    ReadTable();
    CheckTable();

    std::uint32_t total = 1;   // image blocks, then the blank blocks after them
    for (std::uint32_t i = 0; i < m_used; ++i) total += m_part[i].lsize;
    m_tot_real_img_blks = total;
    dbgprintf("m_tot_img_blks = %d\n", static_cast<int>(total));

    SwitchOutOfProgramming(api, 0, 1);
    for (std::uint32_t i = 0; i < m_used; ++i) {
        Partition& p = m_part[i];
        if (!p.ubi) continue;
        for (std::uint32_t b = p.lstart + 1; b <= p.lstart + p.lsize; ++b) api->BlockSelectSet(1, b, 1);
        p.blankStart = total;
        p.blankEnd = total + (p.psize - p.lsize);
        for (std::uint32_t b = p.blankStart; b < p.blankEnd; ++b) api->BlockSelectSet(1, b, 1);
        api->BlockSelectCommit();
        total = p.blankEnd;
        dbgprintf("m_Blank_info[%d] start = %d, end = %d\n", static_cast<int>(i), static_cast<int>(p.blankStart),
                  static_cast<int>(p.blankEnd) - 1);
    }
    SwitchOutOfProgramming(api, total, m_img_blocks);

    for (auto& m : m_dwBlockMap) {
        SchemeHostFree(api, m);
        m = SchemeHostAllocFilled<std::uint32_t>(api, sizeof(std::uint32_t) * (m_img_blocks ? m_img_blocks : 1), 0xFF,
                                                 kSrc, __LINE__);
    }
    for (std::uint32_t i = 0; i < m_used; ++i) {
        if (m_part[i].ubi)
            BuildHeaderPage(i);
        else
            dbgprintf("UBIFSNONE[%d]\n", static_cast<int>(i));
    }
    SchemeHostFree(api, m_ff_page);
    m_ff_page = SchemeHostAllocFilled<std::uint8_t>(api, m_page_sz_bytes, 0xFF, kSrc, __LINE__);
    dbgprintf("UBI Loading complite\n");
}

void BBMgr_VELDOUBI::BuildHeaderPage(std::uint32_t i)
{
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t main = m_mainarea_sz_bytes;
    if (main < kEcHeaderBytes || m_page_sz_bytes < main + codes::BrcmBch4Chunks(main) * codes::kBrcmChunkBytes)
        api->ExceptionThrow(552, __LINE__, kSrc, "Not defined spare area.");

    std::uint8_t seq[4];
    unsigned char* at = seq;
    const std::uint64_t seqAt = (static_cast<std::uint64_t>(m_part[i].lstart) + 1) * m_pages_per_blk * m_page_sz_bytes +
                                kSeqOffset;
    if (api->ImageDataGet(seqAt, &at, sizeof seq) < sizeof seq)
        api->ExceptionThrow(553, __LINE__, kSrc, "Image Error: image sequence number not readable.");
    if (at != seq) std::memcpy(seq, at, sizeof seq);
    dbgprintf("UBI[%d]'s img_seq = %02X%02X%02X%02X\n", static_cast<int>(i), seq[0], seq[1], seq[2], seq[3]);

    // The header in UBI order; the page holds its words byte-reversed, so
    // the image's four bytes land there in the order read.
    std::uint8_t ubi[kEcHeaderBytes] = {};
    PutBe32(ubi, kUbiMagic);
    ubi[kUbiVersionOffset] = 1;
    PutBe32(ubi + kUbiVidOffsetOffset, kUbiVidHdrOffset);
    PutBe32(ubi + kUbiDataOffsetOffset, kUbiDataOffset);
    PutLe32(ubi + kSeqOffset, GetBe32(seq));
    PutBe32(ubi + kEcCrcOffset, codes::Crc::Create(codes::kCrc32Ubi)->Compute({ubi, kEcCrcOffset}));

    SchemeHostFree(api, m_hdr_page[i]);
    std::uint8_t* page = SchemeHostAllocFilled<std::uint8_t>(api, m_page_sz_bytes, 0xFF, kSrc, __LINE__);
    m_hdr_page[i] = page;
    BBMgr_SwapEndian(ubi, kEcHeaderBytes, page, 32);
    codes::BrcmBch4FillSpare(page, main, page + main);
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
}

bool BBMgr_VELDOUBI::BadBlocksReadNotify()
{
    dbgprintf("BBMgr_VELDOUBI::BadBlocksReadNotify\n");
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    const bool noneLeft = MapBlocks();
    m_blankSet = false;
    return noneLeft;
}

bool BBMgr_VELDOUBI::MapBlocks()
{
    dbgprintf("BBMgr_VELDOUBI::MapBlocks \n");
    bool noneLeft = false;
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        std::uint32_t* map = m_dwBlockMap[lane];
        if (!map) continue;
        std::memset(map, 0xFF, sizeof(std::uint32_t) * m_img_blocks);
        const BB_LIST_ENTRY* list = m_bad_blk_list[lane];
        const std::uint32_t listed = ListedInList(lane);
        // The n-th block of an extent's run lies on its n-th good block;
        // none when the extent has no more.
        auto inExtent = [&](const Partition& p, std::uint32_t n) {
            const std::uint64_t b = SkipRuleTranslate(list, listed, static_cast<std::uint64_t>(p.pstart) + n, p.pstart);
            return b < static_cast<std::uint64_t>(p.pstart) + p.psize ? static_cast<std::uint32_t>(b) : kNoBlock;
        };
        for (std::uint32_t i = 0; i < m_used; ++i) {
            const Partition& p = m_part[i];
            std::uint32_t bad = 0;
            for (std::uint32_t e = 0; e < listed; ++e)
                if (list[e].bad_blk >= p.pstart && list[e].bad_blk - p.pstart < p.psize) ++bad;
            if (bad > p.psize - p.lsize && (active >> lane & 1u)) {
                char text[80];
                std::snprintf(text, sizeof text, "Not enough blocks in partition %d on SKT %d \n", static_cast<int>(i),
                              static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
                if (ReportLane(lane, text)) noneLeft = true;
            }
            for (std::uint32_t n = 0; n < p.lsize; ++n) map[p.lstart + 1 + n] = inExtent(p, n);
        }
        for (std::uint32_t i = 0; i < m_used; ++i) {
            const Partition& p = m_part[i];
            for (std::uint32_t b = p.blankStart; b < p.blankEnd; ++b) map[b] = inExtent(p, p.lsize + (b - p.blankStart));
        }
    }
    return noneLeft;
}

std::uint32_t BBMgr_VELDOUBI::MapEntry(int lane, unsigned long block) const
{
    return m_dwBlockMap[lane] && block < m_img_blocks ? m_dwBlockMap[lane][block] : kNoBlock;
}

void BBMgr_VELDOUBI::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) physical[lane] = MapEntry(lane, logical);
}

std::uint32_t BBMgr_VELDOUBI::NumBlocksProgGet() { return m_img_blocks; }
std::uint32_t BBMgr_VELDOUBI::NumBlocksReadGet() { return m_img_blocks; }
bool BBMgr_VELDOUBI::BBMDisturbBlankCheck() { return true; }

int BBMgr_VELDOUBI::ImagePartition(unsigned long block) const
{
    for (std::uint32_t i = 0; i < m_used; ++i)
        if (m_part[i].ubi && block > m_part[i].lstart && block <= m_part[i].lstart + m_part[i].lsize)
            return static_cast<int>(i);
    return -1;
}

int BBMgr_VELDOUBI::BlankPartition(unsigned long block) const
{
    for (std::uint32_t i = 0; i < m_used; ++i)
        if (block >= m_part[i].blankStart && block < m_part[i].blankEnd) return static_cast<int>(i);
    return -1;
}

bool BBMgr_VELDOUBI::AnyActiveLaneUnmapped(unsigned long block) const
{
    const unsigned active = ActiveLaneMask();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        if ((active >> lane & 1u) && MapEntry(lane, block) == kNoBlock) return true;
    return false;
}

int BBMgr_VELDOUBI::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode, unsigned char** data,
                                ImagePageInfo& window)
{
    mode = DATA_MODE_SHARED;
    const int rc = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    unsigned char* src = data[0];
    const int img = block < m_tot_real_img_blks ? ImagePartition(block) : -1;
    const int blank = img < 0 ? BlankPartition(block) : -1;
    // Only page 0 of a UBI image or blank block is looked at.
    const bool erased = page == 0 && (img >= 0 || blank >= 0) && src && m_ff_page &&
                        std::memcmp(src, m_ff_page, m_page_sz_bytes) == 0;
    if (img >= 0) {
        // An erased page 0 makes the whole block a formatted, empty UBI block.
        if (m_blankSet && m_blankBlock != block) m_blankSet = false;
        if (erased) {
            src = m_hdr_page[img];
            m_blankSet = true;
            m_blankBlock = block;
        } else if (m_blankSet) {
            src = nullptr;
        }
    } else if (blank >= 0) {
        src = erased ? m_hdr_page[blank] : nullptr;
    }
    const bool perLane = src != data[0] || AnyActiveLaneUnmapped(block);
    if (!perLane) return rc;
    mode = DATA_MODE_PER_SOCKET;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        const bool mapped = MapEntry(lane, block) != kNoBlock;
        if (!mapped && src) dbgprintf("Skip to program : block_num == %d && page_num == %d on Skt = %d\n",
                                      static_cast<int>(block), static_cast<int>(page),
                                      static_cast<int>(SocketNumChange(static_cast<unsigned long>(lane) + 1)));
        data[lane] = mapped ? src : nullptr;
    }
    return rc;
}

unsigned char* BBMgr_VELDOUBI::PageDataGetRead(unsigned long block, unsigned long page, unsigned char*& dest,
                                               ImagePageInfo& window)
{
    // No device block to read from: the window keeps what it holds.
    if (AnyActiveLaneUnmapped(block)) {
        dest = nullptr;
        return nullptr;
    }
    return BadBlockMgr::PageDataGetRead(block, page, dest, window);
}
