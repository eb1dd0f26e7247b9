#include "BBMgr_GBBM22_XKDImageFormat.h"

#include <cstdio>
#include <cstring>

#include "BBSchemeRegistry.h"
#include "Hamming.h"
#include "PageBytes.h"
#include "ose.h"

static const char* const kSrc = "bbm\\BBMgr_GBBM22_XKDImageFormat";

BB_SCHEME_REGISTER(BBMgr_GBBM22_XKDImageFormat, 27, 0x5F, "GBBM v2.2 for XKD Image Format")

BBMgr_GBBM22_XKDImageFormat::BBMgr_GBBM22_XKDImageFormat(
    unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk, unsigned long blk_bad_max,
    unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
    unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
    unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset)
    : BBMgr_GBBM22_XKDImageFormat(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                                  flashapi_p, dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr,
                                  die_img_end_addr, dev_max_img_size, bb_mark_offset, kSrc,
                                  "BBMgr_GBBM22_XKDImageFormat::ctor\n", "BBMgr_GBBM22_XKDImageFormat: dtor\n")
{
}

BBMgr_GBBM22_XKDImageFormat::BBMgr_GBBM22_XKDImageFormat(
    unsigned long dev_blocks, unsigned long img_blocks, unsigned long pages_per_blk, unsigned long blk_bad_max,
    unsigned long page_size, unsigned long spare_size, FlashProgAPI* flashapi_p, unsigned char dev_word_bits,
    unsigned long die_start_addr, unsigned long die_img_start_addr, unsigned long die_end_addr,
    unsigned long die_img_end_addr, unsigned long dev_max_img_size, unsigned long bb_mark_offset, const char* src,
    const char* ctorText, const char* dtorText)
    : Gbbm22Base(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                 dev_word_bits, die_start_addr, die_img_start_addr, die_end_addr, die_img_end_addr, dev_max_img_size,
                 bb_mark_offset, src),
      m_dtor_text(dtorText)
{
    std::memset(m_text, 0xFF, sizeof m_text);
    dbgprintf("%s", ctorText);
}

BBMgr_GBBM22_XKDImageFormat::~BBMgr_GBBM22_XKDImageFormat() { dbgprintf("%s", m_dtor_text); }

void BBMgr_GBBM22_XKDImageFormat::ReadText(const char* name, std::size_t at)
{
    char* text = nullptr;
    // The information page needs both texts.
    if (!m_flashapi_p->SettingStringGet(name, &text) || !text) {
        char msg[64];
        std::snprintf(msg, sizeof msg, "Missing parameter: %s", name);
        Fail(553, __LINE__, msg);
    }
    // Up to the text's end (its terminator included while it fits); the
    // rest of the area stays 0xFF.
    std::size_t n = 0;
    while (n < kTextAreaBytes && text[n] != '\0') ++n;
    if (n < kTextAreaBytes) ++n;
    std::memcpy(m_text + at, text, n);
}

void BBMgr_GBBM22_XKDImageFormat::Initialize()
{
    m_parts.ReadCounted(*this, m_flashapi_p, m_src);
    m_partition_num = m_parts.read;
    ReadListSettings();
    unsigned char* work = nullptr;
    const unsigned long size = m_flashapi_p->ImageBaseGet(&work);
    // The 28 page images lie in the work area; it must hold them.
    if (!work || size < static_cast<std::uint64_t>(kWorkAreaPages) * m_page_sz_bytes)
        Fail(553, __LINE__, "No enough memory allocated");
    AllocatePages(kWorkAreaKinds, work);
    ReadAreaSettings();
    LogUnlockedStart();
    unsigned long value = 0;
    SFValueGetPrivate("EZUNID", &value, __LINE__, m_src);
    m_ezun_id = static_cast<std::uint32_t>(value);
    SFValueGetPrivate("EZUNSize", &value, __LINE__, m_src);
    m_ezun_size = static_cast<std::uint32_t>(value);
    std::memset(m_text, 0xFF, sizeof m_text);
    ReadText("EZUNInf1", 0);
    ReadText("EZUNInf2", kTextAreaBytes);
    CheckAreasAndCountData();
    SelectPcbBlocks();
}

bool BBMgr_GBBM22_XKDImageFormat::PCBBufferGenerate()
{
    m_parts.BuildTable(m_partition_num);
    if (CalculateReplacementBlks()) return true;
    // Only map part 0 reaches the device on 512-word pages; two parts on
    // the 2048-byte compositions.
    const std::uint32_t limit = m_page_size == 512 ? pcb::kMapPartEntries : 2 * pcb::kMapPartEntries;
    const unsigned parts = m_mainarea_sz_bytes >= 2048 ? 4 : m_mainarea_sz_bytes / pcb::kMapPartBytes;
    bool noneLeft = false;
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        for (unsigned k = 0; k < kWorkAreaKinds; ++k) Refill(Image(k, lane));
        const std::uint32_t listed = ListedInList(lane);
        if (listed > limit) {
            if (FailMapTooSmall(lane, listed)) noneLeft = true;
            continue;
        }
        BuildCommonPages(lane, m_slot[kSecondLpcb][lane], parts);
        pcb::WriteHeader(Image(kSecondUlock, lane), "ULOCKPCH", m_slot[kFirstUpcb][lane]);
        unsigned char* info = Image(kInfo, lane);
        PutLe32(info + kInfoIdAt, m_ezun_id);
        PutLe32(info + kInfoSizeAt, m_ezun_size);
        std::memcpy(info + kInfoTextAt, m_text, 2 * kTextAreaBytes);
        for (unsigned kind : {kFirstUlock, kParti, kLock, kUnlockedMap, kLockedMap, kSecondUlock, kInfo}) {
            WriteCodedSpare(kind, Image(kind, lane));
            SwapForBus(Image(kind, lane));
        }
    }
    return noneLeft;
}

namespace {
// A composition source: a page image (kinds) or the blank page, and the
// 512-byte part of it that a sector takes.
struct Source {
    unsigned kind;
    unsigned part;
};
constexpr Source kNone{Gbbm22Base::kKinds, 0};
}  // namespace

int BBMgr_GBBM22_XKDImageFormat::ComposeLargePage(unsigned long r, unsigned long page, DATA_MODE_E& mode,
                                                  unsigned char** data)
{
    mode = DATA_MODE_PER_SOCKET;
    AllLanes(data, Blank());
    if (page >= 2) return 0;
    const bool big = m_page_size == 2048;
    Source a = kNone, b = kNone;
    if (r == kFirstUpcb || (big && r == kSecondUpcb)) {
        if (page == 0) {
            a = {r == kFirstUpcb ? kFirstUlock : kSecondUlock, 0};
            b = big ? Source{kInfo, 0} : kNone;
        } else {
            a = {kUnlockedMap, 0};
            b = {kUnlockedMap, 1};
        }
    } else if (r == kFirstLpcb) {
        a = page == 0 ? Source{kLock, 0} : Source{kLockedMap, 0};
        b = page == 0 ? Source{kParti, 0} : Source{kLockedMap, 1};
    } else {
        return 0;
    }
    for (int lane = 0; lane < MAX_SOCKET_NUM; ++lane) {
        unsigned char* dst = Compose(lane);
        Refill(dst);
        for (unsigned j = 0; j < pcb::kSectors; ++j) {
            const Source& s = j < 2 ? a : b;
            const unsigned char* src = s.kind == kKinds ? Blank() : Image(s.kind, lane);
            const unsigned char* sector = src + s.part * pcb::kSectorBytes;
            pcb::CopySector(dst, j, sector);
            pcb::CopyChunk(dst, m_mainarea_sz_bytes, j, src);
            if (s.kind == kKinds) continue;
            // Chunk bytes 8-11: the sector's code, complemented, and 00.
            unsigned char* chunk = dst + m_mainarea_sz_bytes + j * pcb::kChunkBytes;
            EccGen3(sector, true);
            std::memcpy(chunk + 8, ecc_gen, 3);
            chunk[11] = 0x00;
        }
        data[lane] = dst;
    }
    return 0;
}

int BBMgr_GBBM22_XKDImageFormat::PageDataGet(unsigned long block, unsigned long page, DATA_MODE_E& mode,
                                             unsigned char** data, ImagePageInfo& window)
{
    int result = 0;
    unsigned long r = 0;
    if (ServeUpToLargePages(block, page, mode, data, window, result, r)) return result;
    return ComposeLargePage(r, page, mode, data);
}
