#include "BBMgr_SAM_PocketMory.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "PageBytes.h"
#include "SchemeHostMem.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_SAM_PocketMory";

BB_SCHEME_REGISTER_UNIT(BBMgr_SAMSUNG_Pocketmory, BBMgr_SAM_PocketMory, 32, 0x6F, "Samsung PocketMory Filesystem")

namespace {
constexpr std::uint32_t kEndOfBank = 0xFFFFFFFFu;
constexpr std::uint32_t kUnmapped = 0xFFFFFFFFu;
// Option flags of region 1.
constexpr std::uint32_t kTwoBanksPerDie = 0x0F000000u;
constexpr std::uint32_t kTwoDies = 0x10000000u;
constexpr std::uint32_t kTwoPlanes = 0x000F0000u;
// The VFS reserved area and the context region as the context holds them.
constexpr std::uint32_t kMaxReserved = pocketmory::kListEntries;
constexpr std::uint32_t kMaxContextRegion = 2 * pocketmory::kStatusBytes;
}  // namespace

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(unsigned long dev_blocks, unsigned long img_blocks,
                                                   unsigned long pages_per_blk, unsigned long blk_bad_max,
                                                   unsigned long page_size, unsigned long spare_size,
                                                   FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
                                                   unsigned long die_start_addr, unsigned long die_img_start_addr,
                                                   unsigned long die_end_addr, unsigned long die_img_end_addr,
                                                   unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                  dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr,
                  dev_max_img_size, bb_mark_offset)
{
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        SchemeHostFree(m_flashapi_p, m_map[lane]);
        for (auto& c : m_context[lane]) SchemeHostFree(m_flashapi_p, c);
    }
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
}

void BBMgr_SAMSUNG_Pocketmory::Fail(int code, int line, const char* text) const
{
    m_flashapi_p->ExceptionThrow(code, line, kSrc, text);
    Raise(code, line, text);
}

void BBMgr_SAMSUNG_Pocketmory::ReadRegions()
{
    static const char* const kFields[4] = {"Start", "End", "Length", "Option"};
    for (unsigned n = 1; n <= kRegions; ++n) {
        unsigned long v[4] = {};
        for (int f = 0; f < 4; ++f) {
            char name[48];
            std::snprintf(name, sizeof name, "PocketMory %u %s", n, kFields[f]);
            SFValueGetPrivate(name, &v[f], __LINE__, kSrc);
        }
        if (v[1] != kEndOfBank && v[1] > m_dev_blocks) Fail(553, __LINE__, "Partition End Address exceeds device size.");
        m_region[n] = {static_cast<std::uint32_t>(v[0]), static_cast<std::uint32_t>(v[1]),
                       static_cast<std::uint32_t>(v[2]), static_cast<std::uint32_t>(v[3])};
    }
}

void BBMgr_SAMSUNG_Pocketmory::CheckRegions()
{
    // "End of bank" is the bank's last block, which also bounds the
    // bank's logical size End_7 + 1.
    for (unsigned n = 1; n <= kRegions; ++n)
        if (m_region[n].end == kEndOfBank) m_region[n].end = m_bank_blocks - 1;
    if (m_region[7].end >= m_bank_blocks) Fail(553, __LINE__, "Partition End Address exceeds device size.");
    if (m_img_blocks > m_dev_blocks) Fail(553, __LINE__, "Image blks exceed device blks");
    // Each gap must be a count of blocks, not a wrapped difference.
    for (unsigned n = 2; n <= kRegions; ++n) {
        const std::uint64_t prevEnd = static_cast<std::uint64_t>(m_region[n - 1].start) + m_region[n - 1].length;
        if (m_region[n].start < prevEnd) Fail(553, __LINE__, "PocketMory regions are out of order.");
    }
    if (static_cast<std::uint64_t>(m_region[7].start) + m_region[7].length > static_cast<std::uint64_t>(m_region[7].end) + 1)
        Fail(553, __LINE__, "PocketMory regions are out of order.");
    if (m_region[7].start - m_region[6].start > kMaxReserved || m_region[6].start - m_region[5].start > kMaxContextRegion)
        Fail(553, __LINE__, "PocketMory regions exceed the VFL context.");
}

void BBMgr_SAMSUNG_Pocketmory::SelectGaps()
{
    const pocketmory::Region* r = m_region;
    for (unsigned n = kRegions; n >= 1; --n) {
        if (n == 1)
            m_dwPad[n] = r[1].start;
        else if (n < kRegions)
            m_dwPad[n] = r[n].start - r[n - 1].start - r[n - 1].length;
        else
            m_dwPad[n] = r[7].end - r[7].start - r[7].length + 1;
        for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
            const std::uint32_t base = BankLogical(bank);
            if (n == kRegions) {
                // Region 7's tail: the blocks after its data, End_7 included.
                for (std::uint32_t b = r[7].start + r[7].length; b <= r[7].end; ++b)
                    m_flashapi_p->BlockSelectSet(1, base + b, 0);
                continue;
            }
            for (std::uint32_t k = 1; k <= m_dwPad[n]; ++k) m_flashapi_p->BlockSelectSet(1, base + r[n].start - k, 0);
        }
    }
    for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank)
        m_flashapi_p->BlockSelectSet(1, BankLogical(bank) + r[5].start, 1);
    m_flashapi_p->BlockSelectSet(1, 0, 1);
    m_flashapi_p->BlockSelectCommit();
}

void BBMgr_SAMSUNG_Pocketmory::Initialize()
{
    dbgprintf("BBMgr_SAMSUNG_Pocketmory::Initialize\n");
    BadBlockMgr::Initialize();
    ReadRegions();
    const std::uint32_t o = m_region[1].option;
    const std::uint32_t dies = o >= kTwoDies ? 2 : 1;
    m_dwTotBankNum = ((o & kTwoBanksPerDie) ? 2 : 1) * dies;
    m_plane_step = (o & kTwoPlanes) ? 2 : 1;
    m_die_size = m_dev_blocks / dies;
    m_bank_blocks = m_dev_blocks / m_dwTotBankNum;
    dbgprintf("m_dwTotBankNum = %lu\n", static_cast<unsigned long>(m_dwTotBankNum));
    CheckRegions();
    SelectGaps();
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        if (!m_map[lane])
            m_map[lane] = SchemeHostAllocFilled<std::uint32_t>(m_flashapi_p, m_dev_blocks * sizeof(std::uint32_t), 0xFF,
                                                               kSrc, __LINE__);
        for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank)
            if (!m_context[lane][bank])
                m_context[lane][bank] = SchemeHostAllocFilled<unsigned char>(m_flashapi_p, pocketmory::kContextBytes,
                                                                             0xFF, kSrc, __LINE__);
    }
    m_pages.assign(static_cast<std::size_t>(MAX_SOCKET_NUM) * m_page_sz_bytes, 0xFF);
    m_blank.assign(m_page_sz_bytes, 0xFF);
}

int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(std::uint32_t block, int lane) const
{
    const std::uint32_t n = ListedInList(lane);
    for (std::uint32_t k = 0; k < n; ++k)
        if (m_bad_blk_list[lane][k].bad_blk == block) return 0;
    return 1;
}

bool BBMgr_SAMSUNG_Pocketmory::FailLane(int lane, const char* fmt, bool& noneLeft)
{
    // One report a lane, and none for a lane not in the job.
    const unsigned bit = 1u << lane;
    if ((m_failed_lanes & bit) || !(ActiveLaneMask() & bit)) return false;
    m_failed_lanes |= bit;
    char text[128];
    std::snprintf(text, sizeof text, fmt, static_cast<int>(SocketNumChange(lane + 1)));
    if (ReportLane(lane, text)) noneLeft = true;
    return false;
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    m_failed_lanes = 0;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
            const std::uint32_t sys = BankPhysical(bank);
            if (CheckInitialBad(sys, lane)) continue;
            char text[128];
            std::snprintf(text, sizeof text, "System block is bad, %lu bad block in socket %lu \n",
                          static_cast<unsigned long>(sys), static_cast<unsigned long>(SocketNumChange(lane + 1)));
            m_failed_lanes |= 1u << lane;
            if (ReportLane(lane, text)) noneLeft = true;
            break;
        }
    if (noneLeft) return true;
    return MapBlocks();
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs()
{
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane)
        for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
            const std::uint32_t phys = BankPhysical(bank);
            pocketmory::ContextInput in{m_region, bank, m_plane_step, m_bank_blocks,
                                        [&](std::uint32_t b) { return CheckInitialBad(phys + b, lane) == 0; }};
            m_numbered[lane][bank] = pocketmory::BuildContext(m_context[lane][bank], in);
        }
}

bool BBMgr_SAMSUNG_Pocketmory::MapPairs(int lane, unsigned n, std::uint32_t bank)
{
    const pocketmory::Region& r = m_region[n];
    const pocketmory::Region& vfs = m_region[6];
    const std::uint32_t phys0 = BankPhysical(bank), log0 = BankLogical(bank);
    const unsigned char* cxt = m_context[lane][bank];
    const std::uint64_t end = static_cast<std::uint64_t>(r.start) + r.length;
    for (std::uint64_t m = r.start; m < end; m += 2)
        for (std::uint64_t x = m; x < m + 2 && x < m_bank_blocks && log0 + x < m_dev_blocks; ++x) {
            const std::uint32_t block = static_cast<std::uint32_t>(x);
            std::uint32_t phys = phys0 + block;
            if (!CheckInitialBad(phys, lane)) {
                // The list holds block numbers within the bank; one not
                // listed keeps its own (bad) block.
                const int i = pocketmory::FindInList(cxt, m_numbered[lane][bank], block);
                if (i >= 0) {
                    phys = phys0 + vfs.start + static_cast<std::uint32_t>(i);
                    if (static_cast<std::uint32_t>(i) >= vfs.end - vfs.start || !CheckInitialBad(phys, lane)) return false;
                }
            }
            m_map[lane][log0 + block] = phys;
        }
    return true;
}

bool BBMgr_SAMSUNG_Pocketmory::MapLane(int lane, bool& noneLeft)
{
    const pocketmory::Region* r = m_region;
    auto badIn = [&](std::uint32_t phys0, std::uint32_t from, std::uint32_t to) {
        std::uint32_t c = 0;
        for (std::uint32_t b = from; b <= to && b < m_bank_blocks; ++b) c += CheckInitialBad(phys0 + b, lane) == 0;
        return c;
    };
    for (std::uint32_t k = 0; k < m_dev_blocks; ++k) m_map[lane][k] = kUnmapped;
    for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank)
        for (std::uint32_t k = 0; k < m_bank_blocks && BankLogical(bank) + k < m_dev_blocks; ++k)
            m_map[lane][BankLogical(bank) + k] = BankPhysical(bank) + k;
    if (m_failed_lanes & (1u << lane)) return false;

    bool ok = true;
    const std::int64_t tocSpare = static_cast<std::int64_t>(r[2].end) - r[2].start - r[2].length + 1;
    for (std::uint32_t bank = 0; bank < m_dwTotBankNum && ok; ++bank)
        if (badIn(BankPhysical(bank), r[2].start, r[2].end) > tocSpare)
            ok = FailLane(lane, "Not enough blocks in TOC on DUT%d \n", noneLeft);
    // Regions 4 and 7 share the reserved area.
    const std::uint32_t reserved = r[6].end - r[6].start;
    for (std::uint32_t bank = 0; bank < m_dwTotBankNum && ok; ++bank) {
        const std::uint32_t p0 = BankPhysical(bank);
        if (badIn(p0, r[4].start, r[4].end) + badIn(p0, r[7].start, r[7].end) > reserved)
            ok = FailLane(lane, "Not enough blocks in VFS reserved area on DUT%d \n", noneLeft);
    }
    if (!ok) return false;

    for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank)
        for (std::uint32_t m = r[2].start; m < r[2].end; ++m)
            if (CheckInitialBad(m + BankPhysical(bank), lane)) {
                m_map[lane][r[2].start + BankLogical(bank)] = m + BankPhysical(bank);
                break;
            }

    // Region 3, bank 0: good pairs packed from Start_3.
    std::uint64_t at = r[3].start;
    const std::uint64_t end3 = static_cast<std::uint64_t>(r[3].start) + r[3].length;
    for (std::uint64_t m = r[3].start; m < end3 && m + 1 < m_bank_blocks; m += 2) {
        const auto b = static_cast<std::uint32_t>(m);
        if (!CheckInitialBad(b, lane) || !CheckInitialBad(b + 1, lane)) continue;
        m_map[lane][at] = b;
        m_map[lane][at + 1] = b + 1;
        at += 2;
    }
    // Positions left over would keep blocks the pairs took.
    if (at < end3) return FailLane(lane, "Not enough good block pairs in region 3 on DUT%d \n", noneLeft);

    for (unsigned n : {4u, 7u})
        for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank)
            if (!MapPairs(lane, n, bank)) return FailLane(lane, "Not enough blocks in VFS reserved area on DUT%d \n", noneLeft);

    for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
        unsigned char* cxt = m_context[lane][bank];
        const std::uint32_t phys0 = BankPhysical(bank);
        unsigned k = 0;
        while (k < kContextCandidates &&
               (cxt[pocketmory::kStatusAt + k] != 0 || !CheckInitialBad(phys0 + r[5].start + k, lane)))
            ++k;
        if (k == kContextCandidates) return FailLane(lane, "No good context block on DUT%d \n", noneLeft);
        PutLe32(cxt + pocketmory::kSlotAt, (k + 3) & 3);
        m_map[lane][BankLogical(bank) + r[5].start] = phys0 + r[5].start + k;
    }
    return true;
}

bool BBMgr_SAMSUNG_Pocketmory::MapBlocks()
{
    MakeVFLCxtLs();
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) MapLane(lane, noneLeft);
    return noneLeft;
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(unsigned long logical, unsigned long* physical)
{
    if (logical >= m_dev_blocks) Fail(40, __LINE__, nullptr);
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) physical[lane] = m_map[lane][logical];
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(unsigned char* page, std::uint8_t kind)
{
    pocketmory::WriteSpare(page, m_mainarea_sz_bytes, page + m_mainarea_sz_bytes, m_spare_sz_bytes, kind);
}

int BBMgr_SAMSUNG_Pocketmory::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                          unsigned char** data, ImagePageInfo& window)
{
    const int result = BadBlockMgr::PageDataGet(block, page, mode, data, window);
    for (std::uint32_t bank = 0; bank < m_dwTotBankNum; ++bank) {
        const bool marker = block == BankLogical(bank) && page == kMarkerPage;
        const bool context = block == BankLogical(bank) + m_region[5].start && page == 0;
        if (!marker && !context) continue;
        mode = DATA_MODE_PER_SOCKET;
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
            unsigned char* p = m_pages.data() + static_cast<std::size_t>(lane) * m_page_sz_bytes;
            const unsigned char* cxt = m_context[lane][bank];
            if (marker) {
                std::memset(p, 0xFF, m_page_sz_bytes);
                std::memcpy(p, cxt + pocketmory::kStatusAt, pocketmory::kStatusBytes);
                MakeSpareData(p, pocketmory::kKindMarker);
            } else {
                std::memset(p, 0x00, m_mainarea_sz_bytes);
                std::memcpy(p, cxt, m_mainarea_sz_bytes < pocketmory::kContextBytes ? m_mainarea_sz_bytes
                                                                                    : pocketmory::kContextBytes);
                MakeSpareData(p, pocketmory::kKindContext);
            }
            data[lane] = p;
        }
        return result;
    }
    if (mode == DATA_MODE_SHARED && data[0] && std::memcmp(data[0], m_blank.data(), m_page_sz_bytes) == 0)
        for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) data[lane] = nullptr;
    return result;
}
